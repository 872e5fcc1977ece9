// qtr5-run --serve: the protocol on standard input and output, from program
// start, one reply a line; a line far too long is refused without being
// kept, and the requests after it are answered.
#include "run/serve.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "runner/run_script.h"
#include "scenario/protocol.h"

namespace {

// Parses each line of out as a separate JSON reply, so out must hold exactly one reply a line.
std::vector<nlohmann::json> Replies(const std::string& out) {
    std::vector<nlohmann::json> replies;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        replies.push_back(nlohmann::json::parse(line));
    return replies;
}

TEST(Serve, AnswersEachRequestLineFromProgramStart) {
    // kMaxRequestBytes of payload plus the JSON around it takes the line past the limit.
    const std::string tooLong =
        "{\"id\":9,\"cmd\":\"echo " + std::string(kMaxRequestBytes, 'x') + "\"}";
    // The input holds a CRLF line, an empty line, the overlong line and a last line with no
    // newline; six lines give five replies, so the empty line gets no reply.
    const RunResult r = Main({"--serve"},
                             "{\"id\":1,\"cmd\":\"expect power == off\"}\r\n"
                             "\n"
                             "{\"id\":2,\"cmd\":\"on\"}\n" +
                                 tooLong +
                                 "\n"
                                 "{\"id\":3,\"cmd\":\"pass\"}\n"
                                 "{\"id\":4,\"cmd\":\"echo the last line has no end\"}");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<nlohmann::json> replies = Replies(r.out);
    ASSERT_EQ(replies.size(), 5u) << r.out.substr(0, 500);
    // The first reply is exactly id, ok and us equal to 0.
    EXPECT_EQ(replies[0], nlohmann::json({{"id", 1}, {"ok", true}, {"us", 0}}));
    EXPECT_EQ(replies[1]["id"], 2);
    // The overlong line gets a null id, since its id was never read.
    EXPECT_EQ(replies[2]["id"], nullptr);
    EXPECT_EQ(replies[2]["error"], "request longer than 1048576 bytes: not read");
    EXPECT_EQ(replies[3]["ok"], true);
    EXPECT_EQ(replies[4]["out"], "the last line has no end\n");
}

TEST(Serve, GoesAlone) {
    // --serve with a script, with --quiet or with - is refused with status 2, and nothing goes to
    // out.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"--serve", "a.qtr"}, {"--quiet", "--serve"}, {"--serve", "-"}}) {
        const RunResult r = Main(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "qtr5-run: --serve goes alone: the client's requests say what to run\n");
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
