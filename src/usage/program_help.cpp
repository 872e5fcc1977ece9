/*
 * Lays out one ProgramHelp two ways: as --help text filled to 80 columns, and as a section-1 roff
 * manual page. Both split text into paragraphs at blank lines. A paragraph that begins with two
 * spaces is a table and is kept line for line. --help wraps prose itself and lines the options up
 * in one column. The manual escapes every piece with Roff and leaves filling to the formatter.
 */
#include "usage/program_help.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

constexpr std::size_t kWidth = 80;

// Appends the parts in turn. No "literal" + temporary: GCC 12 at -O3 sees a
// false overlap in that operator+.
template <typename... Parts>
void Add(std::string& s, const Parts&... parts) {
    (s.append(parts), ...);
}
constexpr std::size_t kOptionColumnMax = 18;  // a longer option puts its help on the next line

std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    std::size_t start = 0;
    while (start < text.size()) {
        // Trailing newlines are trimmed and empty paragraphs dropped, so "a\n\n\n\nb" gives just
        // "a" and "b".
        std::size_t end = text.find("\n\n", start);
        if (end == std::string::npos) end = text.size();
        std::string p = text.substr(start, end - start);
        while (!p.empty() && p.back() == '\n') p.pop_back();
        if (!p.empty()) paragraphs.push_back(p);
        start = end + 2;
    }
    return paragraphs;
}

// Only the start of the paragraph is tested: it is a table when it begins with two spaces.
bool IsTable(const std::string& paragraph) { return paragraph.rfind("  ", 0) == 0; }

// Only spaces and newlines separate words, so tabs stay inside words, and runs of separators give
// no empty words.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// `text` filled to kWidth, every line after `indent` spaces, the first line
// already `used` columns along.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t used) {
    std::string s;
    std::size_t column = used;
    bool lineStart = true;
    for (const std::string& word : Words(text)) {
        // A word never breaks. One too long for a line sits alone on it and runs past kWidth, and
        // the first word is placed even if `used` leaves no room. Example: at column 75 a 5-letter
        // word needs 75+1+5 = 81 > 80, so it starts the next line at `indent`.
        if (!lineStart && column + 1 + word.size() > kWidth) {
            s += '\n';
            s.append(indent, ' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            s += ' ';
            ++column;
        }
        s += word;
        column += word.size();
        lineStart = false;
    }
    return s + "\n";
}

std::string Left(const OptionHelp& o) {
    std::string left = o.option;
    if (!o.value.empty()) Add(left, " ", o.value);
    return left;
}

// Text for a roff line: backslashes kept, the dashes of an option (a word
// that starts with one) minus signs so it can be copied, and no line
// starting a request.
std::string Roff(const std::string& text) {
    std::string s;
    char before = '\n';
    bool option = false;
    for (char c : text) {
        // A line that begins with a dot or an apostrophe would be read as a request, so \& goes in
        // front of it.
        if (before == '\n' && (c == '.' || c == '\'')) s += "\\&";
        // A dash after the start, a space, newline, bracket, bar or '=' opens an option, which
        // goes on through its dashes and letters. So "--report" becomes \-\-report, while the
        // hyphen in "read-only" stays plain.
        if (c == '-' && std::string_view(" \n([|=").find(before) != std::string_view::npos)
            option = true;
        else if (c != '-' && !std::isalnum(static_cast<unsigned char>(c)))
            option = false;
        if (c == '\\')
            s += "\\e";
        else if (c == '-' && option)
            s += "\\-";
        else
            s += c;
        before = c;
    }
    return s;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Paragraphs as roff: prose filled, tables kept line for line and indented.
std::string RoffParagraphs(const std::string& text) {
    std::string s;
    bool first = true;
    for (const std::string& p : Paragraphs(text)) {
        if (!first) s += ".PP\n";
        first = false;
        if (!IsTable(p)) {
            std::string joined = p;
            // Newlines become spaces so the formatter fills the paragraph itself.
            std::replace(joined.begin(), joined.end(), '\n', ' ');
            s += Roff(joined) + "\n";
            continue;
        }
        s += ".RS 2\n.nf\n";
        std::size_t start = 0;
        while (start <= p.size()) {
            std::size_t end = p.find('\n', start);
            if (end == std::string::npos) end = p.size();
            std::string line = p.substr(start, end - start);
            if (line.rfind("  ", 0) == 0) line.erase(0, 2);  // .RS indents instead
            s += Roff(line) + "\n";
            start = end + 1;
        }
        s += ".fi\n.RE\n";
    }
    return s;
}

}  // namespace

std::string UsageText(const ProgramHelp& program) {
    std::string s;
    // Later synopsis lines are indented seven spaces, the width of "usage: ", so they line up
    // under the first.
    for (std::size_t i = 0; i < program.synopsis.size(); ++i)
        Add(s, i == 0 ? "usage: " : "       ", program.name, " ", program.synopsis[i], "\n");
    return s;
}

std::string HelpText(const ProgramHelp& program) {
    std::string s = UsageText(program);
    bool first = true;
    for (const std::string& p : Paragraphs(program.description)) {
        if (!first) s += "\n";
        first = false;
        s += Wrap(p, 0, 0);
    }
    std::size_t column = 0;
    // The column is the widest option-plus-value of at most kOptionColumnMax characters. Help then
    // starts at column+4, that is two spaces, the column, and two more. Example: a widest fitting
    // "--report DIR" of 12 puts every help at column 16. If no option fits, the column is 0 and
    // each help goes on its own line at 4.
    for (const OptionHelp& o : program.options)
        if (Left(o).size() <= kOptionColumnMax) column = std::max(column, Left(o).size());
    s += "\nOptions:\n";
    for (const OptionHelp& o : program.options) {
        const std::string left = Left(o);
        Add(s, "  ", left);
        if (left.size() > column) {
            s += '\n';
            s.append(column + 4, ' ');
        } else {
            s.append(column - left.size() + 2, ' ');
        }
        s += Wrap(o.help, column + 4, column + 4);
    }
    for (const HelpSection& section : program.sections) {
        Add(s, "\n", section.title, ":\n");
        bool firstParagraph = true;
        for (const std::string& p : Paragraphs(section.text)) {
            if (!firstParagraph) s += "\n";
            firstParagraph = false;
            if (IsTable(p))
                Add(s, p, "\n");
            else
                Add(s, "  ", Wrap(p, 2, 2));
        }
    }
    return s;
}

std::string ManPage(const ProgramHelp& program, const std::string& version) {
    std::string s;
    Add(s, ".TH ", Upper(program.name), " 1 \"\" \"qtr5 ", version, "\" \"User Commands\"\n");
    // .nh and .ad l turn off hyphenation and justification. The NAME line is "name \- summary",
    // with a real minus as man(7) expects.
    Add(s, ".nh\n.ad l\n.SH NAME\n", Roff(program.name), " \\- ", Roff(program.summary), "\n");
    s += ".SH SYNOPSIS\n";
    for (std::size_t i = 0; i < program.synopsis.size(); ++i)
        Add(s, i == 0 ? "" : ".br\n", "\\fB", Roff(program.name), "\\fR ",
            Roff(program.synopsis[i]), "\n");
    Add(s, ".SH DESCRIPTION\n", RoffParagraphs(program.description), ".SH OPTIONS\n");
    for (const OptionHelp& o : program.options) {
        Add(s, ".TP\n\\fB", Roff(o.option), "\\fR");
        if (!o.value.empty()) Add(s, " \\fI", Roff(o.value), "\\fR");
        Add(s, "\n", Roff(o.help), "\n");
    }
    for (const HelpSection& section : program.sections)
        Add(s, ".SH \"", Upper(section.title), "\"\n", RoffParagraphs(section.text));
    if (!program.seeAlso.empty()) {
        s += ".SH \"SEE ALSO\"\n";
        for (std::size_t i = 0; i < program.seeAlso.size(); ++i) {
            const std::string& page = program.seeAlso[i];
            // A page with no "(" is made bold whole. Otherwise only the name is bold and the
            // section stays roman, so "qtr5(1)" gives \fBqtr5\fR(1).
            const std::size_t paren = std::min(page.find('('), page.size());
            Add(s, "\\fB", Roff(page.substr(0, paren)), "\\fR", page.substr(paren),
                i + 1 < program.seeAlso.size() ? ",\n" : "\n");
        }
    }
    return s;
}
