/*
 * Builds the text of a recorded session. That means a header comment, then the commands that bring
 * a fresh runner to the window's present controls and instrument fields, then plain-words
 * descriptions of event commands for comment lines. RecordingWriter turns runs of ticks or steps
 * into single counted lines. The writer keeps only the kind and length of the run in progress.
 * Each Tick, Step, Event or Flush returns just the text that call completed, so the caller appends
 * the results in the order it gets them.
 */
#include "scenario/recording.h"

#include <cstddef>

#include "core/fields.h"
#include "core/state.h"
#include "scenario/probe.h"

namespace {
// The largest count a tick or step line takes.
constexpr int64_t kMaxRun = 1000000;

const char* SliderWord(Slider s) { return s == Slider::Asi ? "asi" : "alt"; }
}  // namespace

std::string RecordingHeader(const std::string& version, const std::string& date, int pace) {
    // 0 gives "unpaced", 1 gives "1 pass/s", and 10 gives "10 passes/s".
    const std::string paceText =
        pace == 0 ? "unpaced" : std::to_string(pace) + (pace == 1 ? " pass/s" : " passes/s");
    return "# QTR-5 session recorded with qtr5 " + version + " on " + date + ", pace " + paceText +
           ".\n# Replay it with qtr5-run FILE, or open it in the window.\n";
}

std::string StartStateCommands(const ScenarioHost& host) {
    std::string s;
    for (const Slider which : {Slider::Asi, Slider::Alt}) {
        const int32_t at = host.SliderPosition(which);
        // A slider moved back to 1 shows "1", not the "0" it shows at start.
        if (at == 1 && host.SliderLabel(which) == "0") continue;
        // Moving to the present position sends no change, so the slider leaves 1 first. Position 1
        // with label "1" writes "slider asi 0" and then "slider asi 1", giving the "1" label back.
        if (at == 1) s += std::string("slider ") + SliderWord(which) + " 0\n";
        s += std::string("slider ") + SliderWord(which) + " " + std::to_string(at) + "\n";
    }
    if (host.BoxTicked(Box::Calibrate)) s += "box calibrate on\n";
    if (host.BoxTicked(Box::KeyFast)) s += "box keyfast on\n";
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldInfo& field = kFields[i];
        if (IsFrameBuffer(field)) continue;
        // The slider lines above set the channels too, so a channel is always written, even at
        // zero, to end as recorded.
        const bool channel = field.offset == offsetof(InstrumentState, asiAdcInput) ||
                             field.offset == offsetof(InstrumentState, altAdcInput);
        // A text field's characters are set as one value. Any other field with more than one
        // element gets a set line per element, as name[e].
        const bool array = field.type != FieldType::Text && field.count > 1;
        for (std::size_t e = 0; e < (array ? field.count : 1); ++e) {
            const Value v = ReadFieldValue(field, e);
            // What a field holds at program start: zero, no screen, or empty text; such values are
            // left out.
            const bool atStart = v.kind == ValueKind::Number   ? v.number == 0
                                 : v.kind == ValueKind::Screen ? v.text == "null"
                                                               : v.text.empty();
            if (atStart && !channel) continue;
            // Appended piece by piece: GCC 12 at -O3 sees a false overlap in
            // "literal" + std::string.
            s += "set ";
            s += field.name;
            if (array) s.append("[").append(std::to_string(e)).append("]");
            s.append(" ").append(FormatValue(v)).append("\n");
        }
    }
    return s;
}

std::string EventInWords(const std::string& command) {
    static const struct {
        const char* command;
        const char* words;
    } kWords[] = {
        {"on", "ON"},
        {"off", "OFF"},
        {"key enter", "the Enter key"},
        {"key left", "the Left key"},
        {"key right", "the Right key"},
        {"key cw", "the knob turned clockwise"},
        {"key ccw", "the knob turned anticlockwise"},
        {"slider asi ", "the airspeed slider to "},
        {"slider alt ", "the altitude slider to "},
        {"box calibrate on", "Calibrate ticked"},
        {"box calibrate off", "Calibrate cleared"},
        {"box keyfast on", "KeyFast ticked"},
        {"box keyfast off", "KeyFast cleared"},
    };
    // An entry ending in a space is a prefix, and the rest of the command follows its words.
    // "slider asi 300" gives "the airspeed slider to 300". Every other entry must match the whole
    // command.
    for (const auto& w : kWords) {
        const std::string head = w.command;
        // A slider's command goes on with its position.
        if (head.back() == ' ' ? command.rfind(head, 0) == 0 : command == head)
            return w.words + command.substr(head.size());
    }
    return command;
}

// Returns the run as one line, or "" when nothing was gathered, and starts afresh either way.
std::string RecordingWriter::Flush() {
    std::string s;
    if (kind_ != Kind::None && count_ > 0)
        s = (kind_ == Kind::Tick ? "tick " : "step ") + std::to_string(count_) + "\n";
    kind_ = Kind::None;
    count_ = 0;
    return s;
}

std::string RecordingWriter::Count(Kind kind) {
    std::string s;
    // A change of kind or a full run closes the run before this one is counted. Tick, tick, step
    // returns "", "", then "tick 2\n" from the step call.
    if (kind != kind_ || count_ == kMaxRun) s = Flush();
    kind_ = kind;
    ++count_;
    return s;
}
