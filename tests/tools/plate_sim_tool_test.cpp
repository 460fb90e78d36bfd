// tensa42-plate-sim as a user runs it.

#include "cli/run_cli.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

CliOutput sim(const std::string& arguments, const char* redirect = "2>&1")
{
    return runShell("'" + plateSimPath() + "' " + arguments + " " + redirect, false);
}

double field(const std::string& json, const std::string& name)
{
    const auto at = json.find("\"" + name + "\":");
    return at == std::string::npos ? -1.0 : std::atof(json.c_str() + at + name.size() + 3);
}

TEST(PlateSimTool, WritesARepeatableStreamAndTheTruthOfEachJump)
{
    TempDir dir;
    const std::string script =
        "'empty 0.5 s, stand 70 kg 1 s, countermovement jump 0.25 m, squat jump 20 cm'";
    const CliOutput a = sim("--seed 9 -o " + dir.file("a.raw ") + script);
    const CliOutput b = sim("--seed 9 -o " + dir.file("b.raw ") + script);
    const CliOutput c = sim("--seed 10 -o " + dir.file("c.raw ") + script);
    ASSERT_EQ(a.status, 0) << a.out;
    const std::string bytesA = readFileBytes(dir.file("a.raw"));
    EXPECT_EQ(bytesA, readFileBytes(dir.file("b.raw")));
    EXPECT_NE(bytesA, readFileBytes(dir.file("c.raw")));
    EXPECT_EQ(a.out, b.out);

    // One JSON line per jump; the stream holds every sample up to the end of the last one.
    const auto newline = a.out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    const std::string cmj = a.out.substr(0, newline);
    const std::string sj = a.out.substr(newline + 1);
    EXPECT_NE(cmj.find("\"jump\":\"countermovement\""), std::string::npos) << cmj;
    EXPECT_NE(sj.find("\"jump\":\"squat\""), std::string::npos) << sj;
    EXPECT_NEAR(field(cmj, "height_m"), 0.25, 1e-6);
    EXPECT_NEAR(field(cmj, "takeoff_velocity_m_s"), 2.21472, 1e-5);
    EXPECT_NEAR(field(cmj, "flight_time_s"), 0.452, 1e-9);
    EXPECT_NEAR(field(sj, "height_m"), 0.20, 1e-6);
    EXPECT_EQ(field(cmj, "body_mass_kg"), 70.0);
    EXPECT_EQ(field(cmj, "start_sample"), 1500.0);
    ASSERT_EQ(bytesA.size() % 2, 0u);
    EXPECT_GT(static_cast<double>(bytesA.size()) / 2, field(sj, "landing_sample"));

    // Every byte fits the plate's pairs: tag 00 then tag 01.
    for (size_t i = 0; i < bytesA.size(); i += 2) {
        ASSERT_EQ(static_cast<uint8_t>(bytesA[i]) & 0xC0, 0x00) << i;
        ASSERT_EQ(static_cast<uint8_t>(bytesA[i + 1]) & 0xC0, 0x40) << i;
    }
}

// The program's results held against the simulator's truth: the height from the net impulse
// between the start of the movement and the take-off.
TEST(PlateSimTool, TheProgramFindsTheTrueJumpHeight)
{
    TempDir dir;
    // The interval starts while the person stands still (before a countermovement, or in the
    // held squat 1.2 s after a squat jump's start); its first force is taken as body weight,
    // so the sway of the person costs some accuracy.
    const struct
    {
        const char* jump;
        long fromStart;
    } cases[] = {{"countermovement jump 0.30 m", -200}, {"squat jump 0.22 m", 1300}};
    for (const auto& [jump, fromStart] : cases) {
        SCOPED_TRACE(jump);
        const CliOutput truth =
            sim("--seed 4 -o " + dir.file("j.raw 'stand 75 kg 2 s, ") + jump + ", stand 1 s'",
                "2>/dev/null");
        ASSERT_EQ(truth.status, 0);
        const std::string cli = "'" + cliPath() + "' ";
        const CliOutput acquired =
            sim("", ("> /dev/null; " + cli + "acquire --mode fill --limit 6000 --kind power " +
                     "--body-mass 75 --offset 103 --gain 1.25 -i " + dir.file("j.raw -o ") +
                     dir.file("j.v42 2>&1"))
                        .c_str());
        ASSERT_EQ(acquired.status, 0) << acquired.out;
        const long from = static_cast<long>(field(truth.out, "start_sample")) + fromStart;
        const auto to = static_cast<long>(field(truth.out, "takeoff_sample"));
        const CliOutput results =
            sim("", ("> /dev/null; LC_ALL=C " + cli + "results " + dir.file("j.v42 --from ") +
                     std::to_string(from) + " --to " + std::to_string(to) + " 2>&1")
                        .c_str());
        ASSERT_EQ(results.status, 0) << results.out;
        const auto at = results.out.find("impulseHeight=");
        ASSERT_NE(at, std::string::npos) << results.out;
        const double heightCm = std::atof(results.out.c_str() + at + 14);
        EXPECT_NEAR(heightCm, field(truth.out, "height_m") * 100.0, 2.0) << results.out;
    }
}

// The phase analysis of the metrics command held against the truth, through the real tools:
// the simulator's stream, acquired as a power test that starts at the start force while the
// person steps on, then analysed.
TEST(PlateSimTool, MetricsFindTheTruePhasesOfAJump)
{
    TempDir dir;
    const struct
    {
        const char* jump;
        const char* type;
    } cases[] = {{"countermovement jump 0.30 m", "countermovement"},
                 {"squat jump 0.25 m", "squat"}};
    for (const auto& [jump, type] : cases) {
        SCOPED_TRACE(jump);
        const CliOutput truth =
            sim("--seed 6 -o " + dir.file("j.raw 'stand 75 kg 3 s, ") + jump + ", stand 2 s'",
                "2>/dev/null");
        ASSERT_EQ(truth.status, 0);
        const std::string cli = "'" + cliPath() + "' ";
        const CliOutput acquired =
            runShell(cli + "acquire --mode timed --limit 9000 --start-force 20 --kind power " +
                     "--body-mass 75 --offset 103 --gain 1.25 -i " + dir.file("j.raw -o ") +
                     dir.file("j.v42"));
        ASSERT_EQ(acquired.status, 0) << acquired.out;
        const CliOutput metrics =
            runShell(cli + "metrics --format csv --jump " + type + " " + dir.file("j.v42"), false);
        ASSERT_EQ(metrics.status, 0) << metrics.out;

        std::istringstream lines(metrics.out);
        std::string header, row;
        std::getline(lines, header);
        std::getline(lines, row);
        std::map<std::string, std::string> cells;
        std::istringstream names(header), values(row);
        std::string name, value;
        while (std::getline(names, name, ',') && std::getline(values, value, ','))
            cells[name] = value;
        auto number = [&](const char* key) { return std::atof(cells[key].c_str()); };
        EXPECT_EQ(cells["flags"], "") << metrics.out;
        EXPECT_NEAR(number("height_takeoff_velocity_cm"), field(truth.out, "height_m") * 100, 0.5);
        EXPECT_NEAR(number("height_flight_time_cm"), field(truth.out, "height_m") * 100, 1.0);
        EXPECT_NEAR(number("depth_cm"), field(truth.out, "depth_m") * 100, 1.0);
        EXPECT_NEAR(number("flight_time_ms"),
                    field(truth.out, "landing_sample") - field(truth.out, "takeoff_sample"), 2);
        EXPECT_NEAR(number("time_to_takeoff_ms"),
                    field(truth.out, "takeoff_sample") - field(truth.out, "onset_sample"), 10);
        EXPECT_NEAR(number("landing_index") - number("lowest_index"),
                    field(truth.out, "landing_sample") - field(truth.out, "lowest_sample"), 3);
    }
}

// Plain-text traces of other plates at any rate, as the readers of exports take them.
TEST(PlateSimTool, WritesTracesAsPlainTextWithTheirTruth)
{
    TempDir dir;
    const std::string script = "'empty 0.5 s, stand 70 kg 2 s, cmj 0.3 m, stand 1 s'";
    const CliOutput timed =
        sim("--rate 2000 --time --seed 3 --trace " + dir.file("t.txt ") + script);
    ASSERT_EQ(timed.status, 0) << timed.out;
    EXPECT_EQ(field(timed.out, "rate_hz"), 2000.0) << timed.out;
    EXPECT_NEAR(field(timed.out, "height_m"), 0.30, 1e-6);
    std::istringstream lines(readFileBytes(dir.file("t.txt")));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "time (s)\tforce (N)");
    std::vector<std::pair<double, double>> rows;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        rows.emplace_back(std::atof(line.c_str()), std::atof(line.c_str() + tab + 1));
    }
    ASSERT_GT(rows.size(), 7000u);
    EXPECT_NEAR((rows.size() - 1) / (rows.back().first - rows.front().first), 2000.0, 0.5);
    const auto takeoff = static_cast<size_t>(field(timed.out, "takeoff_sample"));
    EXPECT_LT(std::abs(rows[takeoff + 100].second), 5.0); // in the flight
    EXPECT_NEAR(rows[2000].second, 70 * 9.81, 30.0);      // standing

    // One force a line; trimmed in the flight; the trace on standard output, the truth beside.
    const CliOutput out =
        sim("--end-in-flight 100 --trace - " + script, ("2>" + dir.file("truth")).c_str());
    ASSERT_EQ(out.status, 0);
    const std::string truth = readFileBytes(dir.file("truth"));
    EXPECT_EQ(std::count(out.out.begin(), out.out.end(), '\n'),
              static_cast<long>(field(truth, "takeoff_sample")) + 100);
    EXPECT_EQ(field(truth, "rate_hz"), -1.0); // the plate's own 1000 Hz is not named

    for (const char* bad : {"--rate 2000 -o x.raw", "--trace x.txt --rate 50",
                            "--trace x.txt -o x.raw", "--trace x.txt --plates 3"}) {
        const CliOutput refused = sim(std::string(bad) + " " + script);
        EXPECT_EQ(refused.status, 2) << bad << ": " << refused.out;
    }
}

TEST(PlateSimTool, StandardOutputCarriesTheStreamAndUnplugCutsIt)
{
    TempDir dir;
    const CliOutput r =
        sim("--unplug-after 0.25 -o - 'empty 1 s'", ("2>" + dir.file("err")).c_str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), 500u);
    const CliOutput corrupt = sim("--corrupt 0.5 -o - 'empty 1 s'", "2>/dev/null");
    int bad = 0;
    for (char ch : corrupt.out)
        bad += (static_cast<uint8_t>(ch) & 0x80) != 0;
    EXPECT_GT(bad, 300);
    EXPECT_LT(bad, 700);
}

TEST(PlateSimTool, ReadsAScriptFileAndExplainsItself)
{
    TempDir dir;
    {
        std::ofstream script(dir.file("demo.txt"));
        script << "# a demonstration\nempty 0.2 s\nweight 20 kg 0.3 s\n";
    }
    const CliOutput r = sim("-f " + dir.file("demo.txt -o ") + dir.file("out.raw"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFileBytes(dir.file("out.raw")).size(), 1000u);

    const CliOutput help = sim("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"empty", "weight", "stand", "countermovement jump", "squat jump",
                             "repetitions", "step off", "unplug", "--seed", "--link"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    const CliOutput bad = sim("'empty 1 s, fly 2 s'");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("fly"), std::string::npos) << bad.out;
    EXPECT_EQ(sim("--bogus 'empty 1 s'").status, 2);
    EXPECT_EQ(sim("").status, 2);
}

TEST(PlateSimTool, AStreamPastTheFileSizeLimitFailsWithItsReason)
{
    // Without SIGXFSZ ignored the tool would be killed half-way, without a word.
    TempDir dir;
    const CliOutput r = runShell("ulimit -f 4; '" + plateSimPath() + "' -o " + dir.file("big.raw") +
                                 " 'empty 5 s' 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("error writing " + dir.file("big.raw") + ": File too large"),
              std::string::npos)
        << r.out;
}

} // namespace
