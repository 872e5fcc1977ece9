// What a run found, gathered for a report page: each failed expectation, and
// for a failed frame the two frames themselves (the player keeps them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/script.h"

struct Coverage;

struct RunReport {
    std::vector<std::string> scripts;
    int status = 0;  // the run's exit status
    std::vector<PlayFailure> failures;
    std::string errors;  // script and run-time errors, as printed
};

// Writes DIR/index.html with the pictures of each failed frame beside it
// (NN-expected.png, NN-actual.png, NN-diff.png) and the text the actual frame
// showed. False with a message when a
// file cannot be written.
bool WriteReport(const std::string& dir, const RunReport& report, std::string& error);

// The page of a suite: a line per script, then a section per script as
// WriteReport shows a run, and with `coverage` what the suite reached and
// never reached. Pictures are numbered across the page.
bool WriteSuiteReport(const std::string& dir, const std::vector<RunReport>& scripts,
                      const Coverage* coverage, std::string& error);
