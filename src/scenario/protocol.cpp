/*
 * Serves the control protocol for one client. Each request line is queued, and Drain answers the
 * queue in order. Handle checks the JSON, the id and the allowed fields. It then answers a
 * protocol word at once, or loads a scenario command into the ScenarioPlayer as a one-line script
 * and marks it playing. While a line plays, Drain advances the player within the caller's time and
 * budget and holds later requests back. FinishLine then replies with the outcome, the player's
 * output, its notes and the clock. Frame and lamp events go out through the same send callback
 * once subscribed to.
 */
#include "scenario/protocol.h"

#include <algorithm>
#include <deque>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "core/sequence.h"
#include "lcd/observer.h"
#include "scenario/probe.h"
#include "scenario/script.h"
#include "scenario/snapshot.h"
#include "scenario/state_json.h"

// Replies keep their fields in the order written: id and ok first.
using json = nlohmann::ordered_json;

namespace {

// The player names each request's one line so; the replies drop the name.
constexpr char kScriptName[] = "request";
// The player prefixes each message about the request's line with this, built as name, ':', line
// number, ": ". Said strips it, so the two constants must agree.
constexpr char kWhere[] = "request:1: ";

// Bytes that are not UTF-8 (a commLine, an echo) become U+FFFD, never a
// broken line.
std::string LineOf(const json& value) {
    // Compact, with UTF-8 kept as it is rather than escaped; invalid bytes are replaced instead of
    // throwing.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The protocol's own words and the fields each takes besides id and cmd.
struct Word {
    const char* name;
    std::vector<std::string> fields;
};
// A cmd found here is dispatched by Handle, and only the listed fields may come with it. Any other
// cmd goes to the scenario player, which takes no fields besides id and cmd.
const Word kWords[] = {{"frame", {"format"}},
                       {"text", {}},
                       {"state", {}},
                       {"snapshot", {}},
                       {"restore", {"snapshot"}},
                       {"subscribe", {"events"}}};
const char* const kEvents[] = {"frame", "lamp"};

const char* TypeName(const json& value) {
    // Numbers get an article, so the message reads "not a number"; other kinds use the library's
    // own type name.
    return value.is_number() ? "a number" : value.type_name();
}

// The parser's message without its tag.
std::string ParseMessage(const json::parse_error& e) {
    std::string what = e.what();
    // The library's message opens with a bracketed exception tag; everything after its "] " is
    // kept, or the whole text when there is none.
    const std::size_t tag = what.find("] ");
    return tag == std::string::npos ? what : what.substr(tag + 2);
}

// Splits on '\n' with no empty piece for a final newline: "a\n\nb\n" gives "a", "", "b", and ""
// gives nothing.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

// Members are initialised in declaration order, and player takes options, out and err, so those
// must stay declared above it.
struct ControlSession::Impl {
    ScenarioHost& host;
    ScenarioFiles& files;
    Send send;
    RunOptions options;
    // The player's streams, cleared at the start of each scenario line so FinishLine reports only
    // that line.
    std::ostringstream out, err;
    ScenarioPlayer player;
    // Requests not yet answered, in order.
    struct Pending {
        bool tooLong = false;
        std::string line;
    };
    std::deque<Pending> queue;
    // The scenario line in progress, and its id.
    bool playing = false;
    json playingId;
    // The failure count when the line started; a larger count at the end means this line failed.
    std::size_t failuresBefore = 0;
    bool frameEvents = false, lampEvents = false;
    // Kept even without a lamp subscription, so LampSet, Subscribe and Restore compare against the
    // real last state.
    bool lamp = true;  // as the instrument last set it

    Impl(ScenarioHost& h, ScenarioFiles& f, Send s)
        : host(h),
          files(f),
          send(std::move(s)),
          options(MakeOptions(f)),
          player(h, options, out, err) {}

    static RunOptions MakeOptions(ScenarioFiles& files) {
        RunOptions o;
        // Quiet drops the player's per-script summaries, so only messages about the line reach the
        // notes.
        o.quiet = true;
        o.files = &files;
        return o;
    }

    // The id first, then whether it went well, then the rest.
    void Reply(const json& id, const json& fields) {
        // With ordered_json, update appends the new keys after id, giving id, ok, then the rest.
        json reply = {{"id", id}};
        reply.update(fields);
        send(LineOf(reply));
    }
    void Ok(const json& id, const json& fields = json::object()) {
        json reply = {{"ok", true}};
        reply.update(fields);
        Reply(id, reply);
    }
    void Error(const json& id, const std::string& message) {
        Reply(id, {{"ok", false}, {"error", message}});
    }

    // Answers queued requests until one waits for time.
    void Drain(int64_t untilUs, int64_t budget) {
        // A playing line is advanced first. If it is still unfinished, the later requests stay
        // queued for the next call. A request flagged too long was never read, so its error
        // carries a null id.
        for (;;) {
            if (playing) {
                player.Advance(untilUs, budget);
                if (!player.Finished()) return;
                FinishLine();
            }
            if (queue.empty()) return;
            Pending next = std::move(queue.front());
            queue.pop_front();
            if (next.tooLong)
                Error(nullptr, "request longer than " + std::to_string(kMaxRequestBytes) +
                                   " bytes: not read");
            else
                Handle(next.line);
        }
    }

    void Handle(const std::string& line) {
        json request;
        try {
            // Without a parsed request there is no id to echo, so every error before the id check
            // replies with null.
            request = json::parse(line);
        } catch (const json::parse_error& e) {
            Error(nullptr, "not JSON: " + ParseMessage(e));
            return;
        }
        if (!request.is_object()) {
            Error(nullptr, std::string("a request is a JSON object, not ") + TypeName(request));
            return;
        }
        const auto id = request.find("id");
        if (id == request.end()) {
            Error(nullptr, "no \"id\": every request needs one");
            return;
        }
        if (!id->is_number() && !id->is_string()) {
            Error(nullptr, std::string("\"id\" is a number or a string, not ") + TypeName(*id));
            return;
        }
        const auto cmd = request.find("cmd");
        if (cmd == request.end() || !cmd->is_string()) {
            Error(*id, "no \"cmd\" string: say what to do, e.g. \"key right\" or \"frame\"");
            return;
        }
        const std::string& command = cmd->get_ref<const std::string&>();
        const Word* word = nullptr;
        for (const Word& w : kWords)
            if (command == w.name) word = &w;
        // Every key besides id and cmd must be listed for the word. For a scenario command the
        // list is empty, so any extra key is refused before anything runs.
        for (const auto& [key, value] : request.items()) {
            if (key == "id" || key == "cmd") continue;
            if (word &&
                std::find(word->fields.begin(), word->fields.end(), key) != word->fields.end())
                continue;
            Error(*id, "unknown field \"" + Excerpt(key) + "\" for " +
                           (word ? "'" + command + "'"
                                 : std::string("a scenario command, which takes only id and cmd")));
            return;
        }
        // The state text is parsed back so the reply nests it as an object rather than a quoted
        // string.
        if (word == nullptr)
            StartLine(*id, command);
        else if (command == "frame")
            Frame(*id, request);
        else if (command == "text")
            Text(*id);
        else if (command == "state")
            Ok(*id, {{"state", json::parse(StateJson(host))}});
        else if (command == "snapshot")
            TakeSnapshot(*id);
        else if (command == "restore")
            Restore(*id, request);
        else
            Subscribe(*id, request);
    }

    void StartLine(const json& id, const std::string& command) {
        // The player splits a script at line breaks, so one request could otherwise run several
        // commands.
        if (command.find_first_of("\r\n") != std::string::npos) {
            Error(id, "one command a request: \"cmd\" holds a line break");
            return;
        }
        // A blank or comment-only cmd would load as a script of no lines and finish having done
        // nothing.
        const std::size_t first = command.find_first_not_of(" \t");
        if (first == std::string::npos || command[first] == '#') {
            Error(id, "\"cmd\" is empty: say what to do, e.g. \"key right\" or \"frame\"");
            return;
        }
        out.str({});
        err.str({});
        failuresBefore = player.Failures().size();
        // An empty folder leaves relative file paths in the command as written.
        if (!player.Load({{kScriptName, "", command}})) {
            // Load has written its parse error to err. Said returns at least "failed", so back()
            // always exists.
            std::string message = Said().back();
            if (message.starts_with("unknown command"))
                message +=
                    ": a scenario command, or frame, text, state, snapshot, restore, "
                    "subscribe";
            Error(id, message);
            return;
        }
        // Not played here: Handle returns to Drain, whose loop advances it next.
        playing = true;
        playingId = id;
    }

    // The player's messages, without the script's name.
    std::vector<std::string> Said() {
        std::vector<std::string> lines = Lines(err.str());
        for (std::string& l : lines)
            if (l.starts_with(kWhere)) l.erase(0, sizeof kWhere - 1);
        if (lines.empty()) lines.emplace_back("failed");
        return lines;
    }

    void FinishLine() {
        playing = false;
        // No output gives no notes rather than the "failed" that Said would supply.
        std::vector<std::string> notes = err.str().empty() ? std::vector<std::string>{} : Said();
        json reply;
        // A stopping error is the player's last message, so it becomes the error and is left out
        // of the notes.
        if (player.Status() == kExitError) {
            reply = {{"ok", false},
                     {"error", notes.empty() ? "stopped by an error" : notes.back()}};
            if (!notes.empty()) notes.pop_back();
        } else if (player.Failures().size() > failuresBefore) {
            const std::string& failure = player.Failures().back().message;
            reply = {{"ok", false}, {"failure", failure}};
            // Check also wrote the failure to err, so it is removed from the notes rather than
            // reported twice.
            notes.erase(std::remove(notes.begin(), notes.end(), failure), notes.end());
        } else {
            reply = {{"ok", true}};
        }
        reply["us"] = player.NowUs();
        if (!out.str().empty()) reply["out"] = out.str();
        if (!notes.empty()) reply["notes"] = notes;
        Reply(playingId, reply);
    }

    // A reply whose last field is a long text of plain characters (a frame):
    // written out directly, as the general writer takes a while over 15 KB.
    void TextReply(const json& id, const char* format, const std::string& text) {
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            // These characters need no JSON escaping except the newline, which the loop below
            // writes as \n.
            return c == '\n' || (c >= ' ' && c <= '~' && c != '"' && c != '\\');
        });
        if (!plain) {
            Ok(id, {{"format", format}, {"frame", text}});
            return;
        }
        std::string line =
            "{\"id\":" + LineOf(id) + ",\"ok\":true,\"format\":\"" + format + "\",\"frame\":\"";
        // Room for the text plus a guess of one extra byte in 64 for the newlines, each of which
        // grows to two characters.
        line.reserve(line.size() + text.size() + text.size() / 64 + 4);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            line.append(text, at, end - at);
            // A final newline in the text is kept: its end lies before text.size().
            if (end < text.size()) line += "\\n";
            at = end + 1;
        }
        line += "\"}";
        send(line);
    }

    void Frame(const json& id, const json& request) {
        const auto given = request.find("format");
        // A missing format defaults to pbm. A format that is not a string becomes "", which falls
        // through to the error; *given is dereferenced only there, where it exists.
        const std::string format = given == request.end() ? "pbm"
                                   : given->is_string()   ? given->get<std::string>()
                                                          : "";
        if (format == "pbm")
            TextReply(id, "pbm", files.EncodeFrame(FrameFormat::Pbm, FrameDots()));
        else if (format == "png")
            TextReply(id, "png", Base64(files.EncodeFrame(FrameFormat::Png, FrameDots())));
        else
            Error(id, "\"format\" is \"pbm\" or \"png\", not " + Excerpt(LineOf(*given)));
    }

    void Text(const json& id) { Ok(id, {{"lines", Lines(TextLines())}}); }

    void TakeSnapshot(const json& id) {
        std::string text, error;
        // Clock() rather than player.Clock(), so a snapshot taken after OFF already shows steps
        // inactive.
        if (!SnapshotText(CaptureSnapshot(host.Model(), Clock()), text, error)) {
            Error(id, "cannot take a snapshot: " + error);
            return;
        }
        Ok(id, {{"snapshot", json::parse(text)}});
    }

    void Restore(const json& id, const json& request) {
        const auto given = request.find("snapshot");
        if (given == request.end() || !given->is_object()) {
            Error(id, "restore needs \"snapshot\": an object a snapshot reply gave");
            return;
        }
        Snapshot s;
        std::string error;
        // The object is serialized again because ParseSnapshot reads text.
        if (!ParseSnapshot(LineOf(*given), "snapshot", s, error)) {
            Error(id, error);
            return;
        }
        // Program state, then the window model, then the clock. The lamp is read again so the next
        // LampSet compares against the restored lamp, not the one before.
        ApplySnapshot(s);
        host.RestoreModel(s.host);
        player.SetClock(s.clock);
        lamp = host.LampBright();
        Ok(id, {{"us", s.clock.nowUs}});
    }

    void Subscribe(const json& id, const json& request) {
        const auto events = request.find("events");
        if (events == request.end() || !events->is_array()) {
            Error(id, "subscribe needs \"events\": a list of frame, lamp (empty for none)");
            return;
        }
        // Every event is checked before any change, so a bad list leaves the subscription as it
        // was. Repeats are harmless, and an empty list turns both events off.
        bool frame = false, lampToo = false;
        for (const json& e : *events) {
            const bool known =
                e.is_string() && std::find(std::begin(kEvents), std::end(kEvents),
                                           e.get_ref<const std::string&>()) != std::end(kEvents);
            if (!known) {
                Error(id, "unknown event " + LineOf(e) + " (frame, lamp)");
                return;
            }
            (e == "frame" ? frame : lampToo) = true;
        }
        frameEvents = frame;
        lampEvents = lampToo;
        // Taken now, so the first lamp event marks a real change after subscribing.
        lamp = host.LampBright();
        json list = json::array();
        // The reply lists what is now on, in kEvents order, each once.
        for (const char* e : kEvents)
            if (std::string(e) == "frame" ? frame : lampToo) list.push_back(e);
        Ok(id, {{"events", list}});
    }

    SimClock Clock() const {
        SimClock c = player.Clock();
        // A run notices OFF at its next event; the clock says it now.
        if (seq.power == Power::Off) c.stepsActive = false;
        return c;
    }
};

ControlSession::ControlSession(ScenarioHost& host, ScenarioFiles& files, const SimClock& clock,
                               Send send)
    : impl_(std::make_unique<Impl>(host, files, std::move(send))) {
    impl_->player.SetClock(clock);
    impl_->lamp = host.LampBright();
    // `text` reads the screen from the first request on.
    if (!lcdText.on) SwitchTextObserver(true);
}

ControlSession::~ControlSession() = default;

void ControlSession::Take(const std::string& line) {
    impl_->queue.push_back({false, line});
    // Time is held at the present clock with no event limit: a request that needs no time is
    // answered now, and one that does waits for Advance. While a line plays, the request just
    // queues.
    if (!impl_->playing) impl_->Drain(impl_->player.NowUs(), std::numeric_limits<int64_t>::max());
}

void ControlSession::TakeTooLong() {
    impl_->queue.push_back({true, {}});
    if (!impl_->playing) impl_->Drain(impl_->player.NowUs(), std::numeric_limits<int64_t>::max());
}

bool ControlSession::Advance(int64_t untilUs, int64_t budget) {
    impl_->Drain(untilUs, budget);
    return Busy();
}

bool ControlSession::Busy() const { return impl_->playing || !impl_->queue.empty(); }

SimClock ControlSession::Clock() const { return impl_->Clock(); }

void ControlSession::FramePresented() {
    if (impl_->frameEvents)
        impl_->send(LineOf({{"event", "frame"}, {"us", impl_->player.NowUs()}}));
}

void ControlSession::LampSet(bool bright) {
    if (bright == impl_->lamp) return;
    impl_->lamp = bright;
    if (impl_->lampEvents)
        impl_->send(LineOf({{"event", "lamp"}, {"bright", bright}, {"us", impl_->player.NowUs()}}));
}

std::string Base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    s.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // n is how many real bytes this group has, from 1 to 3. Missing bytes count as zero, and n
        // + 1 digits are written, then '=' for the rest.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
        // "Ma": v = 0x4D6100, whose 6-bit groups 19, 22, 4 give "TWE"; n = 2, so one '=' follows,
        // giving "TWE=".
        for (std::size_t k = 0; k < 4; ++k) s += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return s;
}
