// qtr5-run --serve: the control protocol on standard input and output.
#pragma once

#include <iosfwd>

class ScenarioFiles;

// Serves requests from program start until the input ends; each reply and
// event is flushed as it is made. Returns the exit status.
int Serve(std::istream& in, std::ostream& out, ScenarioFiles& files);
