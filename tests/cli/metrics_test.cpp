#include "run_cli.h"

#include "core/analysis/simulated_jumps.h"
#include "core/datafiles/data_file.h"
#include "core/version.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A CSV of the metrics command: the header's names and the records as name → cell.
struct Csv
{
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
};

std::vector<std::string> splitRecord(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted) {
            if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (ch == '"')
                quoted = false;
            else
                fields.back() += ch;
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

Csv parseCsv(const std::string& text)
{
    Csv csv;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "lines end in \\r\\n: " << line;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> fields = splitRecord(line);
        if (csv.header.empty()) {
            csv.header = fields;
            continue;
        }
        EXPECT_EQ(fields.size(), csv.header.size()) << line;
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < fields.size() && i < csv.header.size(); ++i)
            row[csv.header[i]] = fields[i];
        csv.rows.push_back(row);
    }
    return csv;
}

double cell(const std::map<std::string, std::string>& row, const std::string& name)
{
    const auto it = row.find(name);
    return it == row.end() || it->second.empty() ? std::nan("") : std::atof(it->second.c_str());
}

void save(const std::string& path, TestRecord& test)
{
    SubjectInfo subject;
    subject.name = "Squad";
    ASSERT_TRUE(saveTestFile(path, subject, test).ok) << path;
}

// A squad's folder: 150 countermovement jumps with their truth, 40 force tests (10 of them in
// repetition mode), 8 jumps with a weighing 5 % off, and 2 files that are not data files.
class MetricsFolder : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        dir_ = std::make_unique<TempDir>("tensa42-metrics");
        const fs::path& d = dir_->path();
        fs::create_directories(d / "team" / "b");
        for (int k = 0; k < 150; ++k) {
            JumpTrial t;
            t.height = 0.12 + 0.003 * k;
            t.mass = 55.0 + 0.25 * k;
            t.quietMs = 1200 + 5 * k;
            t.seed = 500 + static_cast<uint64_t>(k);
            SimulatedTest sim = simulateJump(t);
            char name[32];
            std::snprintf(name, sizeof name, "jump%03d.v42", k);
            const fs::path path = d / (k < 75 ? "team" : "team/b") / name;
            save(path.string(), *sim.test);
            truths_[path.string()] = sim.jumps[0];
        }
        for (int k = 0; k < 8; ++k) {
            JumpTrial t;
            t.seed = 900 + static_cast<uint64_t>(k);
            SimulatedTest sim = simulateJump(t);
            sim.test->bodyMass *= 1.05f;
            save((d / ("heavy" + std::to_string(k) + ".V42")).string(), *sim.test);
        }
        for (int k = 0; k < 40; ++k) {
            SimulatedTestOptions options;
            options.kind = TestKind::Force;
            options.settle = 0;
            options.seed = 700 + static_cast<uint64_t>(k);
            if (k < 10) {
                options.mode = AcqMode::Repetitions;
                options.limit = kMaxRepetitions;
            }
            SimulatedTest sim =
                simulateTest({Activity::empty(0.3), Activity::repetitions({600.0 + 10 * k, 900.0}),
                              Activity::empty(0.5)},
                             options);
            save((d / ("press" + std::to_string(k) + ".t42")).string(), *sim.test);
        }
        std::ofstream(d / "broken.v42") << "not a data file";
        std::ofstream(d / "team" / "notes.txt") << "ignored: not .t42 or .v42";
        std::ofstream(d / "empty.t42");
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::unique_ptr<TempDir> dir_;
    static std::map<std::string, JumpTruth> truths_;
};

std::unique_ptr<TempDir> MetricsFolder::dir_;
std::map<std::string, JumpTruth> MetricsFolder::truths_;

TEST_F(MetricsFolder, CsvHasOneRowPerFileAndHoldsAgainstTheTruth)
{
    const std::string out = dir_->file("out.csv");
    const CliOutput r =
        runCli("metrics '" + dir_->path().string() + "' --format csv -o '" + out + "'");
    EXPECT_EQ(r.status, 1) << r.out; // two files cannot be read
    EXPECT_NE(r.out.find("2 of 200 files could not be read"), std::string::npos) << r.out;
    const Csv csv = parseCsv(readFileBytes(out));
    for (const char* name :
         {"file", "onset_index", "takeoff_index", "landing_index", "height_takeoff_velocity_cm",
          "height_flight_time_cm", "depth_cm", "flags", "peak_force_n", "rfd_0_50_n_s",
          "impulse_0_200_n_s", "repetition", "error"})
        EXPECT_NE(std::find(csv.header.begin(), csv.header.end(), name), csv.header.end()) << name;

    int files = 0, jumps = 0, heavy = 0, repetitions = 0, broken = 0;
    for (const auto& row : csv.rows) {
        const std::string& file = row.at("file");
        if (!row.at("repetition").empty()) {
            ++repetitions;
            continue;
        }
        ++files;
        if (!row.at("error").empty()) {
            ++broken;
            EXPECT_TRUE(file.ends_with("broken.v42") || file.ends_with("empty.t42")) << file;
            continue;
        }
        if (file.find("heavy") != std::string::npos) {
            ++heavy;
            EXPECT_EQ(row.at("flags"), "weight_mismatch") << file;
            EXPECT_NE(row.at("flag_reasons").find("2 %"), std::string::npos);
            continue;
        }
        const auto truth = truths_.find(file);
        if (truth == truths_.end()) {
            // A press recorded from the start force has no quiet baseline before it.
            EXPECT_EQ(row.at("flags"), "no_baseline") << file;
            EXPECT_EQ(row.at("kind"), "force") << file;
            EXPECT_GT(cell(row, "peak_force_n"), 500.0) << file;
            continue;
        }
        EXPECT_EQ(row.at("flags"), "") << file << ": " << row.at("flag_reasons");
        ++jumps;
        const JumpTruth& t = truth->second;
        EXPECT_EQ(row.at("kind"), "power");
        EXPECT_NEAR(cell(row, "takeoff_index"), t.takeoffSample, 2) << file;
        EXPECT_NEAR(cell(row, "landing_index"), t.landingSample, 2) << file;
        EXPECT_NEAR(cell(row, "onset_index"), t.onsetSample, 20) << file;
        EXPECT_NEAR(cell(row, "height_takeoff_velocity_cm"), t.height * 100, 0.5) << file;
        EXPECT_NEAR(cell(row, "height_flight_time_cm"), t.height * 100, 1.0) << file;
        EXPECT_NEAR(cell(row, "depth_cm"), t.depth * 100, 1.0) << file;
    }
    EXPECT_EQ(files, 200);
    EXPECT_EQ(jumps, 150);
    EXPECT_EQ(heavy, 8);
    EXPECT_EQ(broken, 2);
    EXPECT_GE(repetitions, 20); // two presses in each of the ten repetition-mode tests
}

TEST_F(MetricsFolder, JsonAndTableCarryTheFlagsAndTheFailures)
{
    const std::string heavy = dir_->file("heavy0.V42");
    const std::string broken = dir_->file("broken.v42");
    const CliOutput json = runCli("metrics --format json '" + heavy + "' '" + broken + "'", false);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out.front(), '[');
    EXPECT_NE(json.out.find("\"name\": \"weight_mismatch\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"height_takeoff_velocity_cm\": "), std::string::npos);
    EXPECT_NE(json.out.find("\"error\": \""), std::string::npos);

    const CliOutput table = runCli("metrics '" + heavy + "' '" + broken + "'", false);
    EXPECT_EQ(table.status, 1);
    EXPECT_NE(table.out.find(heavy + ": weight_mismatch: weight from the weighing"),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find(broken + ": error: "), std::string::npos) << table.out;

    // The same file as a force test: its own columns, no jump flags.
    const CliOutput asForce = runCli("metrics --kind force --format csv '" + heavy + "'", false);
    EXPECT_EQ(asForce.status, 0);
    const Csv csv = parseCsv(asForce.out);
    ASSERT_EQ(csv.rows.size(), 1u);
    EXPECT_EQ(csv.rows[0].at("kind"), "force");
    EXPECT_EQ(csv.rows[0].count("takeoff_index"), 0u);
}

TEST_F(MetricsFolder, ProgressBarOnATerminalWhenTheOutputGoesToAFile)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    char slave[128] = {};
    ASSERT_EQ(::ptsname_r(master, slave, sizeof slave), 0);

    const std::string folder = "'" + (dir_->path() / "team").string() + "'";
    const CliOutput r = runShell("'" + cliPath() + "' metrics " + folder + " --format csv -o '" +
                                     dir_->file("team.csv") + "' 2>" + slave,
                                 false);
    EXPECT_EQ(r.status, 0);
    std::string terminal;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        terminal.append(buffer, static_cast<size_t>(n));
    ::close(master);
    EXPECT_NE(terminal.find("150/150 files"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("[#"), std::string::npos) << terminal;

    // Standard error that is not a terminal gets no bar.
    const CliOutput quiet =
        runCli("metrics " + folder + " --format csv -o '" + dir_->file("team2.csv") + "'");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
}

// A drop jump, hops and a pull recorded as timed force tests: each test's own columns, one row
// per hop numbered in the 'hop' column, and the method (version and the settings given) on
// every row.
TEST(Metrics, TestTypesCarryTheirColumnsAndTheirMethod)
{
    TempDir dir;
    SimulatedTestOptions options;
    options.kind = TestKind::Force;
    options.settle = 100;
    options.limit = 6000;
    Activity drop = Activity::dropJump(0.4, 200, 0.3);
    drop.kg = 70;
    SimulatedTest sim = simulateTest({drop, Activity::stand(0.0, 2.5)}, options);
    const std::string dropFile = dir.file("drop.t42");
    save(dropFile, *sim.test);
    options.settle = 1000;
    options.limit = 12000;
    sim = simulateTest(
        {Activity::stand(70, 2.5), Activity::hops(10, 180, 350), Activity::stand(0.0, 1.5)},
        options);
    const std::string hopsFile = dir.file("hops.t42");
    save(hopsFile, *sim.test);
    options.limit = 6000;
    sim = simulateTest({Activity::stand(80, 3.0), Activity::isometricPull(2500, 8000, 2.0),
                        Activity::stand(0.0, 1.0)},
                       options);
    const std::string pullFile = dir.file("pull.t42");
    save(pullFile, *sim.test);

    struct Case
    {
        const char* args;
        const char* file;
        std::vector<const char*> columns;
        const char* method;
        size_t rows;
    } cases[] = {
        {"--test drop --contact-limit 300",
         "drop.t42",
         {"contact_time_ms", "flight_time_ms", "height_flight_time_cm",
          "height_takeoff_velocity_cm", "rsi_m_s", "flight_contact_ratio", "touchdown_velocity_m_s",
          "peak_landing_force_n", "body_weight_n"},
         "contact_limit_ms=300",
         1},
        {"--test hops --takeoff-threshold 30",
         "hops.t42",
         {"hop", "hop_count", "rsi_best5_mean_m_s", "rsi_best5_hops", "mean_contact_time_ms",
          "mean_flight_time_ms", "contact_time_ms", "flight_time_ms", "rsi_m_s"},
         "takeoff_threshold_n=30",
         11},
        {"--test isometric --onset-rule percent --onset-percent 3",
         "pull.t42",
         {"body_weight_n", "onset_index", "peak_force_n", "peak_net_force_n", "time_to_peak_ms",
          "force_50ms_n", "force_250ms_n", "rfd_0_50_n_s", "rfd_0_250_n_s", "impulse_0_100_n_s",
          "impulse_0_300_n_s"},
         "onset_rule=percent;onset_percent=3",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliOutput r = runCli(
            "metrics --format csv " + std::string(c.args) + " '" + dir.file(c.file) + "'", false);
        ASSERT_EQ(r.status, 0) << r.out;
        const Csv csv = parseCsv(r.out);
        for (const char* name : c.columns)
            EXPECT_NE(std::find(csv.header.begin(), csv.header.end(), name), csv.header.end())
                << name;
        ASSERT_EQ(csv.rows.size(), c.rows);
        for (const auto& row : csv.rows) {
            EXPECT_EQ(row.at("analysis_version"), std::to_string(kAnalysisVersion));
            EXPECT_NE(row.at("method").find(c.method), std::string::npos) << row.at("method");
            EXPECT_EQ(row.at("flags"), "") << row.at("flag_reasons");
        }
    }
    const CliOutput json = runCli("metrics --format json --test hops '" + hopsFile + "'", false);
    EXPECT_NE(json.out.find("\"analysis_version\": " + std::to_string(kAnalysisVersion)),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"hops\": [{\"hop\": 1, \"contact_time_ms\": 180"), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"settings\": {\"takeoff_threshold_n\": 20"), std::string::npos);
    // The table names each method once, below the rows.
    const CliOutput table = runCli("metrics --test drop '" + dropFile + "'", false);
    EXPECT_NE(table.out.find("method of drop (analysis version " +
                             std::to_string(kAnalysisVersion) + "): takeoff_threshold_n=20"),
              std::string::npos)
        << table.out;
    // Without --test a force file that starts with a weighing is a pull, as in the program and
    // the database; one that starts at the contact stays a force test.
    const Csv plain =
        parseCsv(runCli("metrics --format csv '" + pullFile + "' '" + dropFile + "'", false).out);
    ASSERT_EQ(plain.rows.size(), 2u);
    EXPECT_EQ(plain.rows[0].at("test"), "isometric");
    EXPECT_EQ(plain.rows[1].at("test"), "force");
}

// The list reports of the command line are the program's: Jump analysis with its test chooser
// (drop jumps of force tests too), Force analysis with the isometric figures of a pull, both with
// the settings of the home.
TEST(Metrics, ReportsOfTheCommandLineFollowTheProgramsChoices)
{
    TempDir dir;
    SimulatedTestOptions options;
    options.kind = TestKind::Force;
    options.settle = 100;
    options.limit = 6000;
    Activity drop = Activity::dropJump(0.4, 200, 0.3);
    drop.kg = 70;
    SimulatedTest sim = simulateTest({drop, Activity::stand(0.0, 2.5)}, options);
    save(dir.file("drop.t42"), *sim.test);
    options.settle = 1000;
    sim = simulateTest({Activity::stand(80, 3.0), Activity::isometricPull(2500, 8000, 2.0),
                        Activity::stand(0.0, 1.0)},
                       options);
    save(dir.file("pull.t42"), *sim.test);
    const std::string home = " --home '" + dir.path().string() + "'";

    const CliOutput dropped =
        runCli("report jump --test drop '" + dir.file("drop.t42") + "'" + home + " --format tsv");
    EXPECT_EQ(dropped.status, 0) << dropped.out;
    EXPECT_NE(dropped.out.find("Contact time\t"), std::string::npos) << dropped.out;
    EXPECT_EQ(runCli("report jump '" + dir.file("drop.t42") + "'" + home).status, 1);

    const CliOutput pull =
        runCli("report force '" + dir.file("pull.t42") + "'" + home + " --format tsv");
    EXPECT_EQ(pull.status, 0) << pull.out;
    EXPECT_NE(pull.out.find("Force at 100 ms\t"), std::string::npos) << pull.out;

    ASSERT_EQ(runCli("settings onset_rule=percent" + home).status, 0);
    const std::string csv = dir.file("pull.csv");
    ASSERT_EQ(
        runCli("export-csv '" + dir.file("pull.t42") + "' --report force -o '" + csv + "'" + home)
            .status,
        0);
    EXPECT_NE(readFileBytes(csv).find("Force at 100 ms,"), std::string::npos);
    const CliOutput percent =
        runCli("report force '" + dir.file("pull.t42") + "'" + home + " --format tsv");
    EXPECT_NE(percent.out, pull.out); // the onset moved with the rule
    EXPECT_EQ(runCli("report force --test drop '" + dir.file("pull.t42") + "'" + home).status, 2);
    EXPECT_EQ(
        runCli("report force '" + dir.file("pull.t42") + "' --home '" + dir.file("none") + "'")
            .status,
        2);
}

TEST(Metrics, UsageErrors)
{
    struct Case
    {
        const char* args;
        const char* message;
    } cases[] = {
        {"", "at least one"},
        {"x.v42 --format xml", "--format"},
        {"x.v42 --kind jump", "--kind"},
        {"x.v42 --jump drop", "--jump"},
        {"x.v42 --threshold -3", "--threshold"},
        {"x.v42 --test triple", "--test"},
        {"x.v42 --jump squat --test drop", "different tests"},
        {"x.v42 --onset-sd 0.5", "--onset-sd"},
        {"x.v42 --onset-rule median", "--onset-rule"},
        {"x.v42 --contact-limit 9000", "--contact-limit"},
        {"x.v42 --bogus", "--bogus"},
    };
    for (const Case& c : cases) {
        const CliOutput r = runCli(std::string("metrics ") + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    const CliOutput help = runCli("metrics --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--format"), std::string::npos);
    TempDir empty;
    const CliOutput none = runCli("metrics '" + empty.path().string() + "'");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("no .t42 or .v42 files"), std::string::npos) << none.out;
}

// The jump onset rule a user compares with other systems by: the times move, the heights do
// not, and the method says which rule made them.
TEST(Metrics, TheJumpOnsetRuleMovesTheTimesAndIsInTheMethod)
{
    TempDir dir;
    JumpTrial trial;
    trial.unloadMs = 40.0;
    SimulatedTest sim = simulateJump(trial);
    const std::string file = dir.file("cmj.v42");
    save(file, *sim.test);
    std::map<std::string, std::map<std::string, std::string>> rows;
    for (const char* rule : {"fitted", "threshold", "threshold-30ms"}) {
        const CliOutput r = runCli(
            "metrics --format csv --jump-onset " + std::string(rule) + " '" + file + "'", false);
        ASSERT_EQ(r.status, 0) << r.out;
        const Csv csv = parseCsv(r.out);
        ASSERT_EQ(csv.rows.size(), 1u);
        rows[rule] = csv.rows[0];
        EXPECT_NE(csv.rows[0].at("method").find(std::string("jump_onset=") + rule),
                  std::string::npos)
            << csv.rows[0].at("method");
    }
    EXPECT_EQ(rows["threshold"].at("height_takeoff_velocity_cm"),
              rows["fitted"].at("height_takeoff_velocity_cm"));
    EXPECT_GT(cell(rows["fitted"], "time_to_takeoff_ms"),
              cell(rows["threshold"], "time_to_takeoff_ms"));
    EXPECT_EQ(cell(rows["threshold-30ms"], "time_to_takeoff_ms"),
              cell(rows["threshold"], "time_to_takeoff_ms") + 30.0);
    const CliOutput bad = runCli("metrics --jump-onset median '" + file + "'");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("--jump-onset"), std::string::npos) << bad.out;
}

} // namespace
