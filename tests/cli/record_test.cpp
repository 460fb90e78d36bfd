// tensa42-cli record against the simulated plate on a pseudo-terminal.

#include "core/datafiles/data_file.h"
#include "run_cli.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. Background hands it to posix_spawn so that the
// child runs with the test's own environment.
extern char** environ;

namespace {

// A program running in the background with its standard output on a pipe; ended (SIGTERM)
// and reaped by the destructor.
struct Background
{
    // Above 0 only while there is a child still to be reaped. Both a failed start and a finished
    // wait() leave -1, and the destructor relies on that.
    pid_t pid = -1;
    int out = -1;

    // Nothing is thrown on failure. A program that could not start leaves a pipe without a writer,
    // so the first line() comes back empty, which is what the tests check. argv[0] must be a path,
    // since posix_spawn does not search PATH.
    explicit Background(const std::vector<std::string>& argv)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child writes its standard output into the pipe and drops the reading end, which
        // belongs to the test alone.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // The argument array must end with a null pointer. The pointers before it lead into argv's
        // strings, which outlive the call.
        args.push_back(nullptr);
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the writing end. While it stayed open, read() would
        // never report the end of the output and line() would block after the child's exit.
        close(fds[1]);
        out = fds[0];
    }
    ~Background()
    {
        // The check matters: kill() with -1 would signal every process the user may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            wait();
        }
        if (out >= 0)
            close(out);
    }
    // Blocks until a newline or the end of the output. Reading single bytes leaves everything
    // after the newline in the pipe for the next call. An empty line and the end of the output
    // both give an empty string.
    std::string line() const
    {
        std::string s;
        char c;
        while (read(out, &c, 1) == 1 && c != '\n')
            s += c;
        return s;
    }
    // Blocks until the child ends and returns its exit status, or -1 when a signal ended it.
    // Clearing pid keeps the destructor from signalling a number the system may have given to
    // another process.
    int wait()
    {
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

struct Loaded
{
    bool ok = false;
    SubjectInfo subject;
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
};

// A failed load is only noted in ok, so callers assert on it before they look at the test.
Loaded load(const std::string& path, TestKind kind)
{
    Loaded l;
    l.ok = loadTestFile(path, kind, l.subject, *l.test).ok;
    return l;
}

// The simulated plate's electronics as the tool sets them by default.
const std::string kCalibration = " --offset 103 --gain 1.25";

TEST(Record, RecordsTheSimulatedPlateFromTheStartForce)
{
    TempDir dir;
    Background plate({plateSimPath(), "empty 1.2 s, weight 50 kg 3 s"});
    // The plate prints the name of its terminal as its first line. Waiting for that line also
    // makes sure the terminal exists before the tool opens it.
    const std::string port = plate.line();
    ASSERT_FALSE(port.empty());
    const CliOutput r =
        runCli("record --mode timed --limit 800 --start-force 300" + kCalibration +
               " --port-map COM1=" + port + " --timeout 20 -o " + dir.file("w.t42"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("end: done"), std::string::npos) << r.out;
    const Loaded l = load(dir.file("w.t42"), TestKind::Force);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.test->sampleCount, 800);
    EXPECT_FLOAT_EQ(l.test->calibration.gain, 1.25f);
    // The recording starts on the way up and ends with the weight on the plate.
    EXPECT_GE(l.test->samples[0] * 1.25, 300 - 2);
    // A sample counts steps of 1.25 N, so the 490.5 N of the 50 kg weight are stored as about 392.
    EXPECT_NEAR(l.test->samples[799] * 1.25, 50 * 9.81, 5.0);
}

TEST(Record, PowerRecordingOfAJumpAndTheEnvironmentsPortMap)
{
    TempDir dir;
    // The recording starts when the person steps on.
    Background plate(
        {plateSimPath(), "empty 1.5 s, stand 70 kg 1 s, countermovement jump 0.2 m, stand 1.5 s"});
    const std::string port = plate.line();
    ASSERT_FALSE(port.empty());
    // The variable is set for this one command only, and no --port-map is given, so the port can
    // come only from the environment.
    const CliOutput e =
        runShell("TENSA42_PORT_MAP=COM1=" + port + " '" + cliPath() +
                 "' record --mode timed --limit 3000 --start-force 300 --body-mass 70" +
                 kCalibration + " --timeout 20 -o " + dir.file("j.v42"));
    ASSERT_EQ(e.status, 0) << e.out;
    const Loaded l = load(dir.file("j.v42"), TestKind::Power);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.test->kind, TestKind::Power);
    EXPECT_EQ(l.test->sampleCount, 3000);
    EXPECT_FLOAT_EQ(l.test->bodyMass, 70.0f);
    // The flight is in the record: readings at the offset, so samples of 0.
    int zeros = 0;
    for (int i = 0; i < 3000; ++i)
        zeros += l.test->samples[static_cast<size_t>(i)] <= 3;
    // A jump of 0.2 m leaves the plate at √(2 × 9.81 × 0.2) = 1.98 m/s and is in the air for 0.404
    // s, which is 404 samples at one per millisecond.
    EXPECT_NEAR(zeros, 404, 5); // 2 × 1.98 m/s ÷ g
}

TEST(Record, CtrlCSavesWhatWasRecordedAndTimeOutSaysSo)
{
    TempDir dir;
    Background plate({plateSimPath(), "stand 60 kg 10 s"});
    const std::string port = plate.line();
    ASSERT_FALSE(port.empty());
    {
        // Run in the background because the test needs the process id to send the signal. No shell
        // takes part, so each argument is its own string.
        Background record({cliPath(), "record", "--mode", "fill", "--limit", "60000", "--port-map",
                           "COM1=" + port, "-o", dir.file("stop.t42")});
        // The tool needs this time to start up and take some samples. The limit of 60000 is far
        // beyond what half a second can deliver, so only the signal can end the recording.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(record.pid, SIGINT);
        // The output is read after the exit. It waits in the pipe meanwhile, so this order suits
        // only a short output that fits the pipe's buffer.
        EXPECT_EQ(record.wait(), 0);
        std::string all, line;
        while (!(line = record.line()).empty())
            all += line + "\n";
        EXPECT_NE(all.find("end: stopped"), std::string::npos) << all;
    }
    const Loaded stopped = load(dir.file("stop.t42"), TestKind::Force);
    ASSERT_TRUE(stopped.ok);
    EXPECT_GT(stopped.test->sampleCount, 0);
    EXPECT_LT(stopped.test->sampleCount, 60000);

    // The start force is never reached: nothing recorded, so the earlier test stays.
    const std::string before = readFileBytes(dir.file("stop.t42"));
    // 60 kg press with about 589 N, far below the 5000 N asked for, so the 0.3 s run out first.
    const CliOutput t =
        runCli("record --mode timed --limit 100 --start-force 5000" + kCalibration +
               " --port-map COM1=" + port + " --timeout 0.3 -o " + dir.file("stop.t42"));
    // A time-out has its own status, apart from 1 for a failure and 2 for a wrong command line.
    EXPECT_EQ(t.status, 3) << t.out;
    EXPECT_NE(t.out.find("timed out; nothing was recorded"), std::string::npos) << t.out;
    EXPECT_EQ(readFileBytes(dir.file("stop.t42")), before);
}

TEST(Record, APlateLostBeforeTheStartForceReplacesNoFile)
{
    TempDir dir;
    writeFileBytes(dir.file("kept.t42"), "an earlier test");
    // The plate goes after 0.5 s, long before the time-out of 20 s, so the loss is what ends the
    // wait and the status is 1, not 3.
    Background plate({plateSimPath(), "--unplug-after", "0.5", "stand 60 kg 10 s"});
    const std::string port = plate.line();
    ASSERT_FALSE(port.empty());
    const CliOutput r =
        runCli("record --mode timed --limit 100 --start-force 5000" + kCalibration +
               " --port-map COM1=" + port + " --timeout 20 -o " + dir.file("kept.t42"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("the plate went away; nothing was recorded"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("is saved"), std::string::npos) << r.out;
    EXPECT_EQ(readFileBytes(dir.file("kept.t42")), "an earlier test");
}

TEST(Record, ARecordingItsFolderRefusesIsKeptElsewhere)
{
    // Root writes into read-only folders, so the folders refuse by not being folders.
    TempDir dir;
    // Serves as TMPDIR, so the last resort of the tool is a folder that only this test looks into.
    TempDir temp;
    writeFileBytes(dir.file("plain"), "not a folder");
    Background plate({plateSimPath(), "--hold", "stand 60 kg 1 s"});
    const std::string port = plate.line();
    ASSERT_FALSE(port.empty());
    struct Case
    {
        const char* what;
        std::string output;
        std::filesystem::path keptIn;
    };
    // In the first case "plain" is a file, and the folder that holds it takes the recording. In
    // the second, the place beside "plain/sub" would be inside "plain", which is no folder either,
    // so the temporary folder is left.
    const Case cases[] = {
        {"beside the folder", dir.file("plain/w.t42"), dir.path()},
        {"in the temporary folder", dir.file("plain/sub/w.t42"), temp.path()},
    };
    for (const Case& c : cases) {
        const CliOutput r = runShell("TMPDIR=" + temp.path().string() + " '" + cliPath() +
                                     "' record --mode fill --limit 50 --port-map COM1=" + port +
                                     kCalibration + " --timeout 20 -o " + c.output);
        // The status is a failure even though the recording was kept, because it is not where the
        // user asked for it.
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("File Save Error: " + c.output +
                             ": Not a directory; the recording "
                             "is kept in " +
                             (c.keptIn / "w-recovered-").string()),
                  std::string::npos)
            << c.what << "\n"
            << r.out;
        std::vector<std::filesystem::path> kept;
        // The end of the recovered file's name is not known beforehand, so the folder is searched
        // for the beginning.
        for (const auto& entry : std::filesystem::directory_iterator(c.keptIn)) {
            if (entry.path().filename().string().rfind("w-recovered-", 0) == 0)
                kept.push_back(entry.path());
        }
        ASSERT_EQ(kept.size(), 1u) << c.what;
        EXPECT_EQ(kept[0].extension(), ".t42");
        const Loaded l = load(kept[0].string(), TestKind::Force);
        ASSERT_TRUE(l.ok) << c.what;
        EXPECT_EQ(l.test->sampleCount, 50) << c.what;
    }
}

TEST(Record, WithoutAPlateItFailsWithErrorInCommunication)
{
    TempDir dir;
    const CliOutput r =
        runCli("record --mode fill --limit 10 --port-map COM1=/nonexistent/tty -o " +
               dir.file("none.t42"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error in communication"), std::string::npos) << r.out;
    // A failed recording must not leave an empty file behind.
    EXPECT_NE(access(dir.file("none.t42").c_str(), F_OK), 0);

    // Wrong command lines give 2: a map for COM9, a negative time-out, an unknown mode and a
    // missing output file.
    for (const char* bad : {"--mode fill --limit 10 --port-map COM9=/dev/ttyUSB0 -o x.t42",
                            "--mode fill --limit 10 --timeout -1 -o x.t42",
                            "--mode sideways --limit 10 -o x.t42", "--mode fill --limit 10"}) {
        EXPECT_EQ(runCli(std::string("record ") + bad).status, 2) << bad;
    }
    EXPECT_EQ(runCli("record --help").status, 0);
}

} // namespace
