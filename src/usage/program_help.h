// A program's --help and its manual page, both laid out from one
// description: its option table and a few sections of text.
#pragma once

#include <string>
#include <vector>

struct OptionHelp {
    std::string option;  // "--report", "-platform"
    std::string value;   // "DIR"; empty for a switch
    std::string help;    // unwrapped; --help wraps it
};

// Text: paragraphs apart by an empty line. A paragraph whose lines start
// with two spaces is a table kept as written; any other is wrapped.
struct HelpSection {
    std::string title;  // "Exit status"
    std::string text;
};

struct ProgramHelp {
    std::string name;                   // "qtr5-run"
    std::string summary;                // the manual's NAME line, after the name
    std::vector<std::string> synopsis;  // usage lines, each after the name
    std::string description;            // what the program does
    std::vector<OptionHelp> options;
    std::vector<HelpSection> sections;  // after the options
    std::vector<std::string> seeAlso;   // manual pages, "qtr5(1)"
};

// "usage: NAME ..." with one line each synopsis.
std::string UsageText(const ProgramHelp& program);

// What --help prints: usage, description, options, sections, at most 80
// columns wide save tables written wider.
std::string HelpText(const ProgramHelp& program);

// The manual page in man(7) roff, section 1.
std::string ManPage(const ProgramHelp& program, const std::string& version);
