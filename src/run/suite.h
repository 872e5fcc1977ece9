// qtr5-run test: every script from program start on its own, as its own
// test, in parallel processes; a closing count, JUnit XML, GitHub
// annotations, one report page and the coverage of the whole suite.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// `qtr5-run test ARGS...` (ARGS after the word test); returns the exit status.
int SuiteMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What --help says of `test`: its options and what it prints.
std::string SuiteHelp();

// Text made safe for XML 1.0 (markup escaped; control characters and broken
// UTF-8 written as \xNN), and a GitHub workflow command's message and
// property (%, CR and LF escaped; a property's : and , too).
std::string XmlText(const std::string& text);
std::string GithubMessage(const std::string& text);
std::string GithubProperty(const std::string& text);
