// libFuzzer target of the snapshot reader. Any bytes are read as a snapshot
// file: a refused one must be said in one short readable line that names the
// file; an accepted one must write back to text that reads again to the same
// snapshot and the same text, and must then run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/host.h"
#include "core/sequence.h"
#include "core/state.h"
#include "scenario/model_host.h"
#include "scenario/probe.h"
#include "scenario/snapshot.h"

namespace {

constexpr const char kName[] = "fuzz.json";
constexpr int kSteps = 40;  // steps and ticks run from an accepted snapshot

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "snapshot fuzz: %s\n---\n%s\n---\n", what, detail.c_str());
    std::abort();
}

void CheckRefusal(const std::string& error, const std::string& input) {
    const std::string prefix = std::string(kName) + ": ";
    if (error.rfind(prefix, 0) != 0 || error.size() == prefix.size())
        Fail("a refusal that names no file or says nothing", error + "\n" + input);
    if (!IsReadableLine(error)) Fail("a refusal that is not one readable line", error);
    if (error.size() > prefix.size() + kMaxSnapshotMessage)
        Fail("a refusal longer than its bound", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Snapshot s;
    std::string error;
    if (!ParseSnapshot(input, kName, s, error)) {
        CheckRefusal(error, input);
        return 0;
    }
    if (!error.empty()) Fail("an accepted snapshot gave a message", error);

    // Written back, read again, written again: the same text both times.
    std::string text, again;
    if (!SnapshotText(s, text, error)) Fail("an accepted snapshot cannot be written", error);
    Snapshot back;
    if (!ParseSnapshot(text, kName, back, error))
        Fail("a written snapshot is refused", error + "\n" + text);
    if (!SnapshotText(back, again, error)) Fail("a snapshot read back cannot be written", error);
    if (again != text) Fail("a snapshot reads back different", text + "\n---\n" + again);

    // And it runs, as `load state` leaves it.
    ApplySnapshot(s);
    ModelHost host;
    host.RestoreModel(s.host);
    SetHost(&host);
    for (int i = 0; i < kSteps; ++i) {
        if (i % 4 == 0) host.Tick();
        host.Step();
    }
    SetHost(nullptr);
    ResetProgram();
    ResetSequence();
    return 0;
}
