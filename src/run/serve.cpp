#include "run/serve.h"

#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "core/sequence.h"
#include "core/state.h"
#include "scenario/model_host.h"
#include "scenario/protocol.h"

namespace {

// One line without its end; false at the end of the input. A line over
// kMaxRequestBytes is read to its end but not kept.
bool ReadRequest(std::streambuf& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    for (;;) {
        const int c = in.sbumpc();
        if (c == std::char_traits<char>::eof()) return !line.empty() || tooLong;
        if (c == '\n') break;
        if (line.size() < kMaxRequestBytes)
            line += static_cast<char>(c);
        else
            tooLong = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (tooLong) line.clear();
    return true;
}

}  // namespace

int Serve(std::istream& in, std::ostream& out, ScenarioFiles& files) {
    ModelHost host;
    ResetProgram();
    SetHost(&host);
    ControlSession session(host, files, SimClock{}, [&out](const std::string& line) {
        out << line << '\n' << std::flush;
    });
    host.presented = [&session] { session.FramePresented(); };
    host.lampSet = [&session](bool bright) { session.LampSet(bright); };
    std::string line;
    bool tooLong = false;
    while (ReadRequest(*in.rdbuf(), line, tooLong)) {
        if (tooLong)
            session.TakeTooLong();
        else if (line.find_first_not_of(" \t") != std::string::npos)
            session.Take(line);
        // Time passes only as requests ask, as fast as it can.
        session.Advance(std::numeric_limits<int64_t>::max());
    }
    host.presented = nullptr;
    host.lampSet = nullptr;
    SetHost(nullptr);
    return 0;
}
