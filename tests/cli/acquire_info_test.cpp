#include "run_cli.h"

#include "core/datafiles/data_file.h"
#include "core/model/subject.h"
#include "core/model/test_record.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AcquireAndInfo : public ::testing::Test
{
  protected:
    void SetUp() override { dir = tmp.path(); }
    void TearDown() override { fs::remove_all(dir); }

    // Writes readings as the plate sends them.
    std::string rawStream(const std::vector<int>& readings, const char* name = "stream.raw")
    {
        std::string bytes;
        for (int r : readings) {
            bytes += static_cast<char>((r >> 6) & 0x3F);
            bytes += static_cast<char>(0x40 | (r & 0x3F));
        }
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string file(const char* name) const { return (dir / name).string(); }

    TempDir tmp;
    fs::path dir;
};

TEST_F(AcquireAndInfo, TimedRecordingWithStartForceIsSavedAndDescribed)
{
    // Offset 100, gain 0.5: 130 is 15 N (below the start force), 150 starts without being
    // stored, then two peaks; the eleventh reading finds the run full.
    const std::string raw = rawStream({110, 130, 100, 150, 180, 160, 100, 100, 140, 100, 100});
    const CliOutput acquired = runCli("acquire --mode timed --limit 6 --start-force 20 "
                                      "--offset 100.7 --gain 0.5 --name 'Jörg & Co' "
                                      "--start-time 1765800000 -i " +
                                      raw + " -o " + file("t.t42"));
    ASSERT_EQ(acquired.status, 0) << acquired.out;
    EXPECT_NE(acquired.out.find("received: 11\n"), std::string::npos) << acquired.out;
    EXPECT_NE(acquired.out.find("count: 6\ndone: 1\nwaiting_for_start: 0\n"), std::string::npos)
        << acquired.out;
    EXPECT_NE(acquired.out.find("peak_count: 2\npeak_index: 0 4\n"), std::string::npos)
        << acquired.out;

    auto test = std::make_unique<TestRecord>();
    SubjectInfo subject;
    ASSERT_TRUE(loadTestFile(file("t.t42"), test->kind, subject, *test).ok);
    EXPECT_EQ(test->sampleCount, 6);
    EXPECT_EQ(std::vector<int32_t>(test->samples.begin(), test->samples.begin() + 6),
              (std::vector<int32_t>{80, 60, 0, 0, 40, 0}));
    EXPECT_EQ(subject.name, "J\xf6rg & Co");

    const CliOutput info = runCli("info " + file("t.t42"), false);
    ASSERT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("kind: force\nname: Jörg & Co\nsex: 1\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("offset: 100.699997\ngain: 0.5\nsample_count: 6\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("start_time: 1765800000\n"), std::string::npos) << info.out;
    const CliOutput utc = runShell("TZ=UTC '" + cliPath() + "' info " + file("t.t42"));
    EXPECT_NE(utc.out.find("start_time_local: 15.12.2025 12:00:00\n"), std::string::npos)
        << utc.out;
}

TEST_F(AcquireAndInfo, ANameOutsideWindows1252GetsItsNearestSpelling)
{
    // Two names that question marks would make one: each keeps its own letters.
    const std::string raw = rawStream({110, 150, 180, 100});
    struct Case
    {
        const char* given;
        const char* stored;
    };
    const Case cases[] = {{"Łucja Żak", "Lucja Zak"},
                          {"Żucja Łak", "Zucja Lak"},
                          {"Zoë Ødegård", "Zo\xEB \xD8"
                                          "deg\xE5rd"}};
    for (const Case& c : cases) {
        const CliOutput acquired =
            runCli("acquire --mode timed --limit 3 --offset 100 --gain 0.5 "
                   "--name " +
                   shellQuoted(c.given) + " -i " + raw + " -o " + file("n.t42"));
        ASSERT_EQ(acquired.status, 0) << acquired.out;
        auto test = std::make_unique<TestRecord>();
        SubjectInfo subject;
        ASSERT_TRUE(loadTestFile(file("n.t42"), test->kind, subject, *test).ok);
        EXPECT_EQ(subject.name, c.stored) << c.given;
    }
}

TEST_F(AcquireAndInfo, RepetitionsFromStandardInput)
{
    const std::string raw = rawStream({100, 180, 200, 190, 110, 250, 100, 300});
    const CliOutput acquired = runCli("acquire --mode repetitions --limit 2 --offset 100 "
                                      "--start-time 0 -i - -o " +
                                      file("r.t42") + " < " + raw);
    ASSERT_EQ(acquired.status, 0) << acquired.out;
    EXPECT_NE(acquired.out.find("repetition_count: 2\nrepetition 1: peak=100 mean=90\n"
                                "repetition 2: peak=150 mean=150\n"),
              std::string::npos)
        << acquired.out;
    const CliOutput info = runCli("info " + file("r.t42"));
    EXPECT_NE(info.out.find("repetition_count: 2\nrepetition 1: peak=100 mean=90\n"),
              std::string::npos)
        << info.out;
}

TEST_F(AcquireAndInfo, APowerFileNameMakesAPowerRecording)
{
    // Power recordings are smoothed when they end; force recordings are kept as read.
    const std::string raw = rawStream({100, 100, 400, 100, 100, 100, 100});
    for (const char* name : {"j.v42", "j.t42"}) {
        const CliOutput r =
            runCli("acquire --mode fill --limit 6 --offset 100 -i " + raw + " -o " + file(name));
        ASSERT_EQ(r.status, 0) << r.out;
        auto test = std::make_unique<TestRecord>();
        SubjectInfo subject;
        ASSERT_TRUE(loadTestFile(file(name), test->kind, subject, *test).ok);
        EXPECT_EQ(test->samples[2], std::string(name) == "j.v42" ? 100 : 300) << name;
    }
}

TEST_F(AcquireAndInfo, ErrorsAreClearAndFail)
{
    const std::string raw = rawStream({100});
    struct Case
    {
        const char* what;
        std::string arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"unknown option", "acquire --mode fill --limit 5 --colour red -i x -o y", 2,
         "unknown option --colour"},
        {"bad number", "acquire --mode fill --limit five -i x -o y", 2, "--limit"},
        {"bad mode", "acquire --mode slow --limit 5 -i x -o y", 2, "--mode"},
        {"unreadable input", "acquire --mode fill --limit 5 -i " + file("none.raw") + " -o y", 1,
         "cannot read"},
        {"unwritable output",
         "acquire --mode fill --limit 5 -i " + raw + " -o " + file("no/dir/x.t42"), 1,
         "File Save Error"},
        {"missing file", "info " + file("none.t42"), 1, "Error opening file"},
        {"no command", "", 2, "usage"},
        {"unknown command", "frobnicate", 2, "unknown command"},
    };
    for (const Case& c : cases) {
        const CliOutput r = runCli(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
    }
    EXPECT_EQ(runCli("acquire --help").status, 0);
    EXPECT_EQ(runCli("info --help").status, 0);
}

TEST_F(AcquireAndInfo, FileMessagesNameTheFileAndTheReason)
{
    const std::string raw = rawStream(std::vector<int>(2000, 300));
    writeFileBytes(file("plain"), "not a folder");
    const std::string acquire = "acquire --mode fill --limit 2000 -i " + raw + " -o ";
    struct Case
    {
        const char* what;
        std::string commandLine;
        std::string says;
    };
    const Case cases[] = {
        {"missing file", "info " + file("none.t42"),
         "Error opening file: " + file("none.t42") + ": No such file or directory"},
        {"a folder", "info " + dir.string(),
         "Error opening file: " + dir.string() + ": Is a directory"},
        {"folder that is a file", acquire + file("plain/x.t42"),
         "File Save Error: " + file("plain/x.t42") + ": Not a directory"},
        // Past the file-size limit the write fails like a full disk instead of killing the tool.
        {"file-size limit", "ulimit -f 4; '" + cliPath() + "' " + acquire + file("big.t42"),
         "File Save Error: " + file("big.t42") + ": File too large"},
    };
    for (const Case& c : cases) {
        const CliOutput r =
            c.commandLine.rfind("ulimit", 0) == 0 ? runShell(c.commandLine) : runCli(c.commandLine);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
    }
    // Nothing but the raw stream and the plain file: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);
}

TEST_F(AcquireAndInfo, CalibrationsNoPlateCanHaveAreRefused)
{
    const std::string raw = rawStream({100, 200});
    for (const char* option : {"--gain 1e30", "--gain -3.9e25", "--offset 1e10", "--offset -inf",
                               "--gain nan", "--body-mass 1e300"}) {
        const CliOutput r = runCli("acquire --mode fill --limit 2 " + std::string(option) + " -i " +
                                   raw + " -o " + file("x.t42"));
        EXPECT_EQ(r.status, 2) << option << "\n" << r.out;
    }
    EXPECT_FALSE(fs::exists(file("x.t42")));
}

} // namespace
