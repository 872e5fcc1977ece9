// The control protocol over the model of the window: every request gets one
// reply with its id, in order; a bad one is refused with a message naming
// what is wrong and the session goes on; time passes only as requests ask.
#include "scenario/protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/sequence.h"
#include "core/state.h"
#include "frames/disk_files.h"
#include "frames/pbm.h"
#include "lcd/observer.h"
#include "scenario/model_host.h"
#include "scenario/state_json.h"

using json = nlohmann::json;

namespace {

// A session from program start over the model of the window, every line it
// sends kept as JSON.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgram();
        SetHost(&host);
        session = std::make_unique<ControlSession>(
            host, files, SimClock{},
            [this](const std::string& line) { sent.push_back(json::parse(line)); });
        host.presented = [this] { session->FramePresented(); };
        host.lampSet = [this](bool bright) { session->LampSet(bright); };
    }
    void TearDown() override {
        session.reset();
        SetHost(nullptr);
    }

    // The one reply to a request, played to its end.
    json Ask(const std::string& line) {
        sent.clear();
        session->Take(line);
        session->Advance(INT64_MAX);
        EXPECT_FALSE(session->Busy());
        EXPECT_EQ(sent.size(), 1u) << line;
        return sent.empty() ? json() : sent.back();
    }
    json Do(const std::string& cmd) {
        const json reply = Ask(json({{"id", 0}, {"cmd", cmd}}).dump());
        EXPECT_EQ(reply.value("ok", false), true) << cmd << ": " << reply.dump();
        return reply;
    }

    ModelHost host;
    DiskFiles files;
    std::unique_ptr<ControlSession> session;
    std::vector<json> sent;
};

TEST_F(Session, BadRequestsAreRefusedByNameAndTheSessionGoesOn) {
    const struct {
        const char* request;
        json id;
        const char* error;  // the start of the message
    } cases[] = {
        {"key right", nullptr, "not JSON: parse error at line 1, column 1: syntax error"},
        {R"({"id":1,"cmd":"on")", nullptr, "not JSON: "},
        {"[1,2]", nullptr, "a request is a JSON object, not array"},
        {R"({"cmd":"on"})", nullptr, "no \"id\": every request needs one"},
        {R"({"id":[1],"cmd":"on"})", nullptr, "\"id\" is a number or a string, not array"},
        {R"({"id":null,"cmd":"on"})", nullptr, "\"id\" is a number or a string, not null"},
        {R"({"id":1})", 1, "no \"cmd\" string"},
        {R"({"id":2,"cmd":7})", 2, "no \"cmd\" string"},
        {R"({"id":3,"cmd":"jump 3"})", 3,
         "unknown command 'jump': a scenario command, or frame, text, state"},
        {R"({"id":"k","cmd":"key up"})", "k", "unknown key 'up' (enter, cw, ccw, left or right)"},
        {R"({"id":5,"cmd":"run"})", 5, "wrong number of arguments; usage: run DURATION"},
        {R"({"id":6,"cmd":"on\nkey left"})", 6, "one command a request"},
        {R"({"id":7,"cmd":"  # nothing"})", 7, "\"cmd\" is empty"},
        {R"({"id":8,"cmd":"frame","format":"gif"})", 8,
         "\"format\" is \"pbm\" or \"png\", not \"gif\""},
        {R"({"id":9,"cmd":"frame","fromat":"png"})", 9, "unknown field \"fromat\" for 'frame'"},
        {R"({"id":10,"cmd":"key left","within":"5s"})", 10,
         "unknown field \"within\" for a scenario command"},
        {R"({"id":11,"cmd":"subscribe","events":["keys"]})", 11,
         "unknown event \"keys\" (frame, lamp)"},
        {R"({"id":12,"cmd":"subscribe"})", 12, "subscribe needs \"events\""},
        {R"({"id":13,"cmd":"restore"})", 13, "restore needs \"snapshot\""},
        {R"({"id":14,"cmd":"restore","snapshot":{"format":"x"}})", 14, "snapshot: field "},
        // Errors as the instrument runs: the line stops, the session does not.
        {R"({"id":15,"cmd":"step"})", 15, "the instrument is off"},
        {R"({"id":16,"cmd":"load state /nonexistent/s.json"})", 16,
         "cannot read /nonexistent/s.json: "},
    };
    for (const auto& c : cases) {
        const json reply = Ask(c.request);
        SCOPED_TRACE(c.request);
        EXPECT_EQ(reply["id"], c.id);
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply.value("error", "").rfind(c.error, 0), 0u) << reply.dump();
    }
    sent.clear();
    session->TakeTooLong();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["error"], "request longer than 1048576 bytes: not read");
    // Nothing of the above ran: the instrument is still off at program start.
    EXPECT_EQ(Do("expect power == off")["us"], 0);
    Do("on");
    Do("pass 2");
    EXPECT_EQ(Do("expect power == running")["us"], 0);
}

TEST_F(Session, AFailedExpectationSaysWhatItFoundAndTheNextOneHolds) {
    Do("on");
    const json failed = Ask(R"({"id":4,"cmd":"wait-text \"QNH\" within 500ms"})");
    EXPECT_EQ(failed["id"], 4);
    EXPECT_EQ(failed["ok"], false);
    EXPECT_EQ(failed["failure"].get<std::string>().rfind("waited 500ms for text \"QNH\"", 0), 0u)
        << failed.dump();
    EXPECT_EQ(failed["us"], 500000);
    EXPECT_FALSE(failed.contains("error"));
    Do("expect power == splash");
    // A glide beyond reach is no error: the reply carries the note.
    const json note = Do("altitude 99999ft");
    ASSERT_TRUE(note.contains("notes")) << note.dump();
    EXPECT_NE(note["notes"][0].get<std::string>().find("99999"), std::string::npos);
    EXPECT_EQ(Do("echo hello there")["out"], "hello there\n");
}

// A flight as a client flies it: commands in real units, time passing, and
// the screen read back as text, as dots and as a picture.
TEST_F(Session, AFlightReadsBackAsTextFrameAndState) {
    Do("on");
    EXPECT_EQ(Do("wait-text \"1013mB\" within 10s")["ok"], true);
    Do("altitude 3000ft");
    const json run = Do("run 2s");
    EXPECT_GT(run["us"].get<int64_t>(), 2000000);

    const json text = Do("text");
    const std::string lines = TextLines();
    std::string joined;
    for (const json& l : text["lines"]) joined += l.get<std::string>() + "\n";
    EXPECT_EQ(joined, lines);
    EXPECT_NE(joined.find("3004 ft"), std::string::npos) << joined;

    const json frame = Do("frame");
    EXPECT_EQ(frame["format"], "pbm");
    EXPECT_EQ(frame["frame"], PbmText(FrameDots()));
    const json png = Ask(R"({"id":"p","cmd":"frame","format":"png"})");
    EXPECT_EQ(png["id"], "p");
    EXPECT_EQ(png["frame"].get<std::string>().rfind("iVBORw0KGgo", 0), 0u);  // the PNG signature
    EXPECT_EQ(png["frame"], Base64(files.EncodeFrame(FrameFormat::Png, FrameDots())));

    const json state = Do("state");
    EXPECT_EQ(state["state"], json::parse(StateJson(host)));
    EXPECT_EQ(state["state"]["instrument"]["altitude"], inst.altitude);
}

TEST_F(Session, RestoreGoesBackToTheSnapshotExactly) {
    Do("on");
    Do("run 3s");
    const json snap = Do("snapshot");
    const std::string stateThen = StateJson(host);
    const std::string frameThen = PbmText(FrameDots());
    Do("key enter");
    Do("slider asi 900");
    Do("run 4s");
    ASSERT_NE(StateJson(host), stateThen);
    const json restored =
        Ask(json({{"id", 9}, {"cmd", "restore"}, {"snapshot", snap["snapshot"]}}).dump());
    EXPECT_EQ(restored["ok"], true) << restored.dump();
    EXPECT_EQ(restored["us"], snap["snapshot"]["clock"]["nowUs"]);
    EXPECT_EQ(StateJson(host), stateThen);
    EXPECT_EQ(PbmText(FrameDots()), frameThen);
    // Time goes on from the snapshot's clock, not from where it stood.
    EXPECT_EQ(Do("run 1s")["us"], snap["snapshot"]["clock"]["nowUs"].get<int64_t>() + 1000000);
}

// Events come before the reply of the request that caused them, each frame
// with its simulated time; the lamp only when it changes.
TEST_F(Session, SubscribedEventsComeAsTheyHappen) {
    const json sub = Ask(R"({"id":1,"cmd":"subscribe","events":["lamp","frame"]})");
    EXPECT_EQ(sub["events"], json::array({"frame", "lamp"}));
    sent.clear();
    int presents = 0;
    host.presented = [&] {
        ++presents;
        session->FramePresented();
    };
    session->Take(R"({"id":2,"cmd":"on"})");
    session->Take(R"({"id":3,"cmd":"run 1s"})");
    session->Advance(INT64_MAX);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], json({{"id", 2}, {"ok", true}, {"us", 0}}));
    EXPECT_EQ(sent.back()["id"], 3);
    EXPECT_EQ(static_cast<int>(sent.size()) - 2, presents);
    int64_t last = 0;
    for (std::size_t i = 1; i + 1 < sent.size(); ++i) {
        EXPECT_EQ(sent[i]["event"], "frame") << sent[i].dump();
        EXPECT_GT(sent[i]["us"].get<int64_t>(), last);
        last = sent[i]["us"].get<int64_t>();
    }
    EXPECT_LE(last, 1000000);

    // Splash over, the first pass sets the lamp dark (the window's starts bright).
    Ask(R"({"id":4,"cmd":"subscribe","events":["lamp"]})");
    sent.clear();
    session->Take(R"({"id":5,"cmd":"pass"})");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["event"], "lamp");
    EXPECT_EQ(sent[0]["bright"], false);
    EXPECT_EQ(sent[1]["id"], 5);
    Do("set asiFilter 0");
    Do("slider asi 1000");
    EXPECT_EQ(Do("pass")["ok"], true);  // the alarm rises; the lamp blinks later
    // The alarm's lamp blinks: it turns bright in some pass within 22 ticks.
    json lit;
    for (int i = 0; i < 22 && lit.is_null(); ++i) {
        sent.clear();
        session->Take(R"({"id":6,"cmd":"tick"})");
        session->Take(R"({"id":7,"cmd":"pass"})");
        session->Advance(INT64_MAX);
        for (const json& line : sent)
            if (line.contains("event")) lit = line;
    }
    ASSERT_FALSE(lit.is_null());
    EXPECT_EQ(lit, json({{"event", "lamp"}, {"bright", true}, {"us", session->Clock().nowUs}}));
    EXPECT_EQ(sent.back()["id"], 7);
    EXPECT_EQ(Do("expect lamp == bright")["ok"], true);
    // Unsubscribed, the next change says nothing.
    Ask(R"({"id":8,"cmd":"subscribe","events":[]})");
    Do("key enter");                     // acknowledged: dark from the next pass
    EXPECT_EQ(Do("pass 2").size(), 3u);  // id, ok, us: no event before it
    EXPECT_EQ(Do("expect lamp == dark")["ok"], true);
}

// A request that takes simulated time is answered when that time has
// passed, however the host hands it out; the requests after it wait their turn.
TEST_F(Session, RequestsWaitForTheOneThatTakesTime) {
    Do("on");
    sent.clear();
    session->Take(R"({"id":1,"cmd":"run 2s"})");
    session->Take(R"({"id":2,"cmd":"frame"})");
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(session->Advance(500000));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(session->Clock().nowUs, 500000);
    EXPECT_TRUE(session->Advance(1500000, 3));
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(session->Advance(INT64_MAX));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], json({{"id", 1}, {"ok", true}, {"us", 2000000}}));
    EXPECT_EQ(sent[1]["id"], 2);
    EXPECT_EQ(sent[1]["frame"], PbmText(FrameDots()));
}

// Frames are written out directly when they are plain text; a host whose
// pictures are not still gets one valid line holding them exactly.
TEST(SessionFrame, AnyBytesStayOneValidLine) {
    struct OddFiles : DiskFiles {
        std::string EncodeFrame(FrameFormat, const std::vector<uint8_t>&) override {
            return "P1 \"odd\" \\ \n\x01 tab\t";
        }
    } files;
    ModelHost host;
    std::vector<std::string> sent;
    ControlSession session(host, files, SimClock{},
                           [&sent](const std::string& line) { sent.push_back(line); });
    session.Take(R"({"id":1,"cmd":"frame"})");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].find('\n'), std::string::npos);
    const json reply = json::parse(sent[0]);
    EXPECT_EQ(reply["frame"], "P1 \"odd\" \\ \n\x01 tab\t");
    EXPECT_EQ(reply["format"], "pbm");
    EXPECT_EQ(reply["ok"], true);
}

TEST(Base64, EncodesAsTheStandardSays) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {"\xff\xfe\x00"s, "//4A"}};
    for (const auto& c : cases) EXPECT_EQ(Base64(c.bytes), c.text) << c.bytes;
}

}  // namespace
