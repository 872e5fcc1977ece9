/*
 * Builds an HTML report page and writes it, with PNG pictures of failed frames, into a directory.
 * WriteReport covers one run and WriteSuiteReport a list of runs; both hand each run's body to
 * AppendRun. AppendRun writes each picture as it goes and shares one counter across the page, so
 * picture names stay distinct across runs. The page is built in memory and written last as
 * index.html through WriteWholeFile, which may create the directory; a failed picture stops the
 * report before the page is written.
 */
#include "run/report.h"

#include <cstdio>

#include "frames/files.h"
#include "frames/frame_diff.h"
#include "frames/png.h"
#include "lcd/lcd.h"
#include "scenario/coverage.h"

namespace {

// Escapes the four characters that matter in text and in the page's double-quoted attribute
// values.
std::string Html(const std::string& text) {
    std::string s;
    for (const char c : text) {
        switch (c) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        default: s += c;
        }
    }
    return s;
}

// pixelated rendering keeps the enlarged dots sharp instead of blurred.
const char kStyle[] =
    "body{font-family:sans-serif;margin:2em;max-width:90em}"
    "h1{font-size:1.4em}h2{font-size:1.2em;margin-top:1.5em}.fail{border-top:1px solid "
    "#ccc;padding:.5em 0}"
    "code{background:#f4f4f4}figure{display:inline-block;margin:0 1em 1em 0}"
    "img{image-rendering:pixelated;border:1px solid #888}"
    ".ok{color:#060}.bad{color:#a00}pre{background:#f4f4f4;padding:.5em}"
    "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em "
    ".5em;text-align:left;vertical-align:top}";

std::string Head(const std::string& scripts) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>qtr5-run "
           "report</title>\n<style>" +
           std::string(kStyle) +
           "</style></head><body>\n<h1>qtr5-run report</h1>\n<p>Scripts: <code>" + Html(scripts) +
           "</code></p>\n";
}

// A run's outcome, its errors and each failure with its pictures; `pictures`
// counts them across the page.
bool AppendRun(const std::string& dir, const RunReport& report, int& pictures, std::string& page,
               std::string& error) {
    // Status 0 means a pass; a nonzero status with no failures writes no summary line, only any
    // errors.
    if (report.status == 0) {
        page += "<p class=\"ok\">Every expectation held.</p>\n";
    } else if (!report.failures.empty()) {
        page += "<p class=\"bad\">" + std::to_string(report.failures.size()) +
                (report.failures.size() == 1 ? " expectation" : " expectations") + " failed.</p>\n";
    }
    if (!report.errors.empty())
        page += "<p class=\"bad\">The run stopped on an error:</p>\n<pre>" + Html(report.errors) +
                "</pre>\n";
    for (const PlayFailure& f : report.failures) {
        page += "<div class=\"fail\"><p><code>" + Html(f.script + ":" + std::to_string(f.line)) +
                "</code> " + Html(f.message) + "</p>\n";
        if (!f.actualFrame.empty()) {
            char stem[16];
            // Two digits at least, "01", "02" and on; past 99 the name simply grows a digit.
            std::snprintf(stem, sizeof stem, "%02d", ++pictures);
            // Without an expected frame, an all-zero frame of the same size fills the expected and
            // difference inputs, though only the actual picture is written.
            const std::vector<uint8_t> blank(f.actualFrame.size(), 0);
            const std::vector<uint8_t>& expected =
                f.expectedFrame.empty() ? blank : f.expectedFrame;
            const struct {
                const char* name;
                const char* label;
                RgbImage image;
            } shots[] = {
                {"-expected.png", "expected",
                 DotsImage(expected, kLcdWidth, kLcdHeight, kDiffScale)},
                {"-actual.png", "actual",
                 DotsImage(f.actualFrame, kLcdWidth, kLcdHeight, kDiffScale)},
                {"-diff.png", "difference", FrameDiffImage(expected, f.actualFrame, f.caption)},
            };
            for (const auto& shot : shots) {
                // Compares pointers to the name literals; these are stored in the same array, so
                // only the actual picture passes when there is no expected frame.
                if (f.expectedFrame.empty() && shot.name != shots[1].name) continue;
                const std::string file = std::string(stem) + shot.name;
                // WritePng fills `error`; the report stops at the first picture that cannot be
                // written.
                if (!WritePng(dir + "/" + file, shot.image, error)) return false;
                page += "<figure><img src=\"" + file + "\" alt=\"" + shot.label +
                        "\"><figcaption>" + shot.label + "</figcaption></figure>\n";
            }
        }
        if (!f.actualText.empty())
            page += "<figure><pre>" + Html(f.actualText) +
                    "</pre><figcaption>actual text</figcaption></figure>\n";
        page += "</div>\n";
    }
    return true;
}

const char* Outcome(int status) {
    // Any status other than 0 or 1 counts as an error.
    return status == 0 ? "passed" : status == 1 ? "failed" : "error";
}

std::string CoverageSection(const Coverage& coverage) {
    std::string page =
        "<h2 id=\"coverage\">Coverage of the instrument</h2>\n<table>\n<tr><th>what</th>"
        "<th>reached</th><th>never reached</th></tr>\n";
    for (const Coverage::GroupSummary& g : coverage.Summary()) {
        std::string unreached;
        for (const std::string& u : g.unreached)
            unreached += (unreached.empty() ? "" : "<br>") + Html(u);
        page += "<tr><td>" + Html(g.group) + "</td><td>" + std::to_string(g.reached) + " of " +
                std::to_string(g.total) + "</td><td>" + unreached + "</td></tr>\n";
    }
    return page + "</table>\n";
}

}  // namespace

bool WriteReport(const std::string& dir, const RunReport& report, std::string& error) {
    std::string scripts;
    // Script names are joined with ", " into the page heading.
    for (const std::string& s : report.scripts) scripts += (scripts.empty() ? "" : ", ") + s;
    std::string page = Head(scripts);
    int pictures = 0;
    if (!AppendRun(dir, report, pictures, page, error)) return false;
    page += "</body></html>\n";
    return WriteWholeFile(dir + "/index.html", page, true, error);
}

bool WriteSuiteReport(const std::string& dir, const std::vector<RunReport>& scripts,
                      const Coverage* coverage, std::string& error) {
    int count[3] = {0, 0, 0};
    // A status outside 0 to 2 is counted as an error.
    for (const RunReport& r : scripts) ++count[r.status < 0 || r.status > 2 ? 2 : r.status];
    std::string page = Head(std::to_string(scripts.size()) + " in a suite, each on its own");
    // The line shows as bad when anything failed or errored; the errors count appears only when
    // nonzero.
    page += std::string("<p class=\"") + (count[1] + count[2] ? "bad" : "ok") + "\">" +
            std::to_string(count[0]) + " passed, " + std::to_string(count[1]) + " failed" +
            (count[2] ? ", " + std::to_string(count[2]) + " errors" : "") + "</p>\n<ul>\n";
    // Anchors #s1, #s2 and on match the section ids written below.
    for (std::size_t i = 0; i < scripts.size(); ++i)
        page += "<li><a href=\"#s" + std::to_string(i + 1) + "\"><code>" +
                Html(scripts[i].scripts.empty() ? "" : scripts[i].scripts[0]) + "</code></a> " +
                Outcome(scripts[i].status) + "</li>\n";
    page += coverage ? "<li><a href=\"#coverage\">coverage of the instrument</a></li>\n</ul>\n"
                     : "</ul>\n";
    int pictures = 0;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        page += "<h2 id=\"s" + std::to_string(i + 1) + "\"><code>" +
                Html(scripts[i].scripts.empty() ? "" : scripts[i].scripts[0]) + "</code></h2>\n";
        if (!AppendRun(dir, scripts[i], pictures, page, error)) return false;
    }
    if (coverage) page += CoverageSection(*coverage);
    page += "</body></html>\n";
    return WriteWholeFile(dir + "/index.html", page, true, error);
}
