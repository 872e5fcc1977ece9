/*
 * Checks how whole files are written and read, directly through WriteWholeFile, ReadWholeFile and
 * WholeFileWriter, and through "dump" script lines run by RunText. Regular files are replaced
 * whole, keeping their mode, and leave no temporary beside them; the Others helper catches any
 * leftover. Symlinks are followed and kept, while FIFOs, pipes and device nodes are written in
 * place. Failures leave the old contents and report "cannot write <path>: <reason>". Text appended
 * piece by piece appears only on Commit, and concurrent writers and readers only ever see one
 * complete file.
 */
#include "frames/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/fields.h"
#include "core/state.h"
#include "frames/pbm.h"
#include "lcd/lcd.h"
#include "run/cli.h"
#include "runner/run_script.h"
#include "scenario/files.h"
#include "scenario/model_host.h"
#include "scenario/state_json.h"

namespace fs = std::filesystem;

namespace {

// What else lies in a directory besides the given names: a temporary file
// left behind would show here.
std::vector<std::string> Others(const ScratchDir& dir, const std::vector<std::string>& known) {
    // The listing is not recursive, so only names directly inside the scratch directory count.
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir.str())) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

using Strings = std::vector<std::string>;

TEST(RunnerFiles, ASymlinkIsFollowedAndKept) {
    // link.json points at an existing file, while dangling.json points at later.json, which does
    // not exist yet.
    ScratchDir dir;
    Write(dir / "real.json", "old");
    fs::create_symlink("real.json", dir / "link.json");
    fs::create_symlink("later.json", dir / "dangling.json");
    const RunResult r = RunText("dump state link.json\ndump state dangling.json\n", dir.str());
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    for (const char* link : {"link.json", "dangling.json"})
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    // The dump went through the link into real.json, replacing "old" with a state dump that starts
    // with {"instrument".
    EXPECT_EQ(Read(dir / "real.json").rfind("{\"instrument\"", 0), 0u);
    // Writing through the dangling link created its target with the same dump.
    EXPECT_EQ(Read(dir / "later.json"), Read(dir / "real.json"));
    EXPECT_EQ(Others(dir, {"real.json", "link.json", "dangling.json", "later.json"}), Strings{});

    // A link to itself cannot be resolved, so the write fails with the system's ELOOP message.
    fs::create_symlink("loop.json", dir / "loop.json");
    std::string error;
    EXPECT_FALSE(WriteWholeFile(dir / "loop.json", "x", false, error));
    EXPECT_EQ(error, "cannot write " + (dir / "loop.json") + ": " + std::strerror(ELOOP));
}

TEST(RunnerFiles, FifosAndDevicesAreWrittenInPlace) {
    ScratchDir dir;
    const std::string fifo = dir / "fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::string received;
    // Opening a FIFO for writing blocks until a reader opens it, so a reader thread must already
    // be running before the dump.
    std::thread reader([&] { received = Read(fifo); });
    RunResult r = RunText("dump state fifo.json\n", dir.str());
    reader.join();
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    // The FIFO is still a FIFO: it was written in place, not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(received.rfind("{\"instrument\"", 0), 0u) << received.substr(0, 40);

    // As /dev/stdout names standard output: the kernel's link to a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string piped;
    // The reader drains the pipe until end of file. That only comes once every write end is
    // closed, which is why fds[1] is closed after RunText and before the join.
    std::thread pipeReader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            piped.append(buffer, static_cast<std::size_t>(n));
    });
    r = RunText("dump state /proc/self/fd/" + std::to_string(fds[1]) + "\n");
    ::close(fds[1]);
    pipeReader.join();
    ::close(fds[0]);
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(piped.rfind("{\"instrument\"", 0), 0u) << piped.substr(0, 40);

    // A node of the null device of our own, never the system's.
    const std::string null = dir / "null";
    // Making a device node needs privileges, so the rest of the test is skipped where mknod fails.
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    // Each dump line names a different target: the device node, then null.pbm.
    r = RunText("dump state null\ndump frame null.pbm\n", dir.str());
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_TRUE(fs::is_character_file(null));
    // None of the three writes left a temporary file behind.
    EXPECT_EQ(Others(dir, {"fifo.json", "null", "null.pbm"}), Strings{});
}

TEST(RunnerFiles, ANeighbourPartFileIsLeftAlone) {
    ScratchDir dir;
    // A file that already uses the .part name must not be mistaken for the writer's temporary or
    // overwritten.
    Write(dir / "out.pbm.part", "mine");
    const RunResult r = RunText("dump frame out.pbm\n", dir.str());
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(Read(dir / "out.pbm.part"), "mine");
    EXPECT_EQ(Read(dir / "out.pbm"), PbmText(FrameDots()));
    EXPECT_EQ(Others(dir, {"out.pbm", "out.pbm.part"}), Strings{});
}

TEST(RunnerFiles, ReadOnlyFilesAndDirectoriesAreRefusedByTheirGivenName) {
    ScratchDir dir;
    Write(dir / "locked.json", "keep");
    // One target is a file made read-only, the other a directory that merely has a .pbm name.
    fs::permissions(dir / "locked.json", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir / "folder.pbm");
    const struct {
        const char* line;
        std::string message;
    } cases[] = {
        {"dump state locked.json", "cannot write " + (dir / "locked.json") + ": it is read-only"},
        {"dump frame folder.pbm", "cannot write " + (dir / "folder.pbm") + ": it is a directory"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunText(std::string(c.line) + "\n", dir.str());
        EXPECT_EQ(r.status, kExitError) << c.line;
        // The message comes prefixed with the script location t1.qtr:1, and it names the path as
        // written, not a resolved one.
        EXPECT_EQ(r.err, "t1.qtr:1: " + c.message + "\n");
    }
    EXPECT_EQ(Read(dir / "locked.json"), "keep");
    EXPECT_TRUE(fs::is_directory(dir / "folder.pbm"));
    EXPECT_EQ(Others(dir, {"locked.json", "folder.pbm"}), Strings{});
}

TEST(RunnerFiles, ReplacingKeepsTheModeAndNewFilesFollowTheUmask) {
    ScratchDir dir;
    Write(dir / "shared.json", "old");
    ::chmod((dir / "shared.json").c_str(), 0664);
    const mode_t saved = ::umask(027);
    std::string error;
    // The replaced file keeps its 0664 despite the umask. A new file gets 0666 with the umask's
    // bits 027 cleared, which is 0640.
    const bool replaced = WriteWholeFile(dir / "shared.json", "new", false, error);
    const bool created = WriteWholeFile(dir / "fresh.json", "new", false, error);
    ::umask(saved);
    ASSERT_TRUE(replaced && created) << error;
    struct stat st;
    ASSERT_EQ(::stat((dir / "shared.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    ASSERT_EQ(::stat((dir / "fresh.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(RunnerFiles, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    ScratchDir dir;
    Write(dir / "big.json", "old");
    // A file-size limit makes the write itself fail, even for root.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it makes
    // the write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string error;
    const bool written = WriteWholeFile(dir / "big.json", std::string(1000, 'x'), false, error);
    // The limit and the handler are restored before any expectation is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write " + (dir / "big.json") + ": " + std::strerror(EFBIG));
    // The failed 1000-byte write left the 3-byte original untouched, and its temporary is gone.
    EXPECT_EQ(Read(dir / "big.json"), "old");
    EXPECT_EQ(Others(dir, {"big.json"}), Strings{});
}

// A recording written piece by piece: nobody sees it before Commit, and a
// writer dropped before then changes nothing, for a file as for a FIFO.
TEST(RunnerFiles, AFileWrittenInPiecesAppearsOnlyWhenCommitted) {
    ScratchDir dir;
    const std::string file = dir / "rec.gif";
    Write(file, "old");
    std::string error;
    {
        // This writer is destroyed without Commit, so what it appended must be discarded.
        WholeFileWriter dropped;
        ASSERT_TRUE(dropped.Open(file, false, error)) << error;
        ASSERT_TRUE(dropped.Append("lost", error)) << error;
    }
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Others(dir, {"rec.gif"}), Strings{});
    WholeFileWriter writer;
    ASSERT_TRUE(writer.Open(file, false, error)) << error;
    ASSERT_TRUE(writer.Append("wh", error) && writer.Append("ole", error)) << error;
    // Pieces appended so far are not visible until Commit.
    EXPECT_EQ(Read(file), "old");
    ASSERT_TRUE(writer.Commit(error)) << error;
    EXPECT_EQ(Read(file), "whole");
    EXPECT_EQ(Others(dir, {"rec.gif"}), Strings{});

    const std::string fifo = dir / "rec.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // The read end is opened non-blocking so that the writers' opens are not left waiting and this
    // test's reads return at once.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    char buffer[16];
    {
        WholeFileWriter dropped;
        ASSERT_TRUE(dropped.Open(fifo, false, error)) << error;
        ASSERT_TRUE(dropped.Append("lost", error)) << error;
    }
    // A read of 0 bytes shows that nothing from the dropped writer reached the FIFO.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0);
    WholeFileWriter inPlace;
    ASSERT_TRUE(inPlace.Open(fifo, false, error)) << error;
    ASSERT_TRUE(inPlace.Append("wh", error) && inPlace.Append("ole", error)) << error;
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0);
    ASSERT_TRUE(inPlace.Commit(error)) << error;
    // After Commit the five bytes arrive; the max turns a failed read's -1 into an empty string.
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "whole");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(RunnerFiles, TwoWritersBothSucceedAndTheLastWinsWhole) {
    ScratchDir dir;
    const std::string path = dir / "race.pbm";
    // The two contents differ in both size and byte, so any mix or truncation fails the
    // comparison.
    const std::string a(200000, 'a'), b(300000, 'b');
    std::atomic<int> failures{0};
    const auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 50; ++i) {
            std::string error;
            if (!WriteWholeFile(path, bytes, false, error)) ++failures;
        }
    };
    std::thread first(writer, std::cref(a)), second(writer, std::cref(b));
    // Whatever a reader finds meanwhile is one whole file.
    for (int i = 0; i < 50; ++i) {
        std::string bytes, error;
        if (ReadWholeFile(path, bytes, error)) {
            EXPECT_TRUE(bytes == a || bytes == b) << bytes.size();
        }
    }
    first.join();
    second.join();
    // Neither writer ever fails because of the other.
    EXPECT_EQ(failures, 0);
    const std::string last = Read(path);
    EXPECT_TRUE(last == a || last == b) << last.size();
    // None of the 100 writes left a temporary behind.
    EXPECT_EQ(Others(dir, {"race.pbm"}), Strings{});
}

}  // namespace
