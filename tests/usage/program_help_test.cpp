// --help and the manual page laid out from one description.
#include "usage/program_help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Builds one description whose fields every test below matches against exact expected strings, so
// changing any field means changing those strings too.
ProgramHelp Sample() {
    ProgramHelp p;
    p.name = "tool";
    p.summary = "does things";
    p.synopsis = {"[--fast] FILE...", "--list DIR"};
    p.description = "First paragraph.\n\nSecond one.";
    // The three options cover three layouts: help on the same line at column 14, help moved to the
    // next line when the option and its argument are too wide, and help wrapped at 80 columns.
    p.options = {{"--fast", "", "goes fast"},
                 {"--a-rather-long-one", "DIR", "help on the next line"},
                 {"--list", "DIR",
                  "a help text long enough to be wrapped onto a second line under the first "
                  "one, at the option column"}};
    // A paragraph, then lines indented by two spaces: those indented lines must come out as a
    // table, unwrapped and unreflowed.
    p.sections = {{"Exit status", "0 done.\n\n  0  done\n  1  not"}};
    p.seeAlso = {"other(1)", "more(5)"};
    return p;
}

TEST(ProgramHelp, HelpWrapsAtEightyColumnsAndKeepsTables) {
    const std::string help = HelpText(Sample());
    // Synopsis lines after the first are aligned under the name following "usage: ", and a blank
    // line precedes each heading.
    EXPECT_EQ(help,
              "usage: tool [--fast] FILE...\n"
              "       tool --list DIR\n"
              "First paragraph.\n"
              "\n"
              "Second one.\n"
              "\n"
              "Options:\n"
              "  --fast      goes fast\n"
              "  --a-rather-long-one DIR\n"
              "              help on the next line\n"
              "  --list DIR  a help text long enough to be wrapped onto a second line under the\n"
              "              first one, at the option column\n"
              "\n"
              "Exit status:\n"
              "  0 done.\n"
              "\n"
              "  0  done\n"
              "  1  not\n");
    // Every line is also checked against the 80-column limit, so the check holds whatever the
    // expected text becomes.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(ProgramHelp, ManPageEscapesWhatRoffWouldReadAsRequests) {
    // Each case pairs a description with the exact text that must follow ".SH DESCRIPTION" in the
    // page.
    const struct {
        const char* description;
        const char* roff;  // the description's line in the page
    } cases[] = {
        {"plain words", "\nplain words\n"},
        {".starts a request", "\n\\&.starts a request\n"},
        {"'starts one too", "\n\\&'starts one too\n"},
        {"a \\ backslash", "\na \\e backslash\n"},
        {"--fast-ish and (-) are minus signs", "\n\\-\\-fast\\-ish and (\\-) are minus signs\n"},
        {"qtr5-run and main-loop keep hyphens", "\nqtr5-run and main-loop keep hyphens\n"},
        {"  a table\n  .kept", "\n.RS 2\n.nf\na table\n\\&.kept\n.fi\n.RE\n"},
    };
    for (const auto& c : cases) {
        ProgramHelp p = Sample();
        p.description = c.description;
        const std::string page = ManPage(p, "9.9");
        // Only one match is sought, so escaping anywhere else in the page does not affect these
        // cases.
        EXPECT_NE(page.find(std::string(".SH DESCRIPTION") + c.roff), std::string::npos)
            << c.description << "\n"
            << page;
    }
}

TEST(ProgramHelp, ManPageHasTheSectionsAndEveryOption) {
    const std::string page = ManPage(Sample(), "9.9");
    // The .TH line must start the page: upper-case name, section 1, an empty date and the version
    // passed in after "qtr5".
    EXPECT_EQ(page.rfind(".TH TOOL 1 \"\" \"qtr5 9.9\" \"User Commands\"\n", 0), 0u) << page;
    // Each part is looked for on its own, so their order in the page is not checked.
    for (const char* part :
         {"\n.SH NAME\ntool \\- does things\n",
          "\n.SH SYNOPSIS\n\\fBtool\\fR [\\-\\-fast] FILE...\n.br\n\\fBtool\\fR \\-\\-list DIR\n",
          "\n.SH DESCRIPTION\nFirst paragraph.\n.PP\nSecond one.\n",
          "\n.SH OPTIONS\n.TP\n\\fB\\-\\-fast\\fR\ngoes fast\n",
          "\n.TP\n\\fB\\-\\-a\\-rather\\-long\\-one\\fR \\fIDIR\\fR\nhelp on the next line\n",
          "\n.SH \"EXIT STATUS\"\n0 done.\n.PP\n.RS 2\n.nf\n0  done\n1  not\n.fi\n.RE\n",
          "\n.SH \"SEE ALSO\"\n\\fBother\\fR(1),\n\\fBmore\\fR(5)\n"})
        EXPECT_NE(page.find(part), std::string::npos) << part << "\n---\n" << page;
}

}  // namespace
