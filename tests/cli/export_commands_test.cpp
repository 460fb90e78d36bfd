// The commands on other plates' exports, run as a user runs them.

#include "run_cli.h"

#include "core/sim/simulated_trace.h"

#include "csv_rows.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string withComma(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s;
}

SimulatedTrace jumpAt(double rate, double height, bool twoPlates, uint64_t seed)
{
    TraceSimOptions o;
    o.rateHz = rate;
    o.twoPlates = twoPlates;
    o.seed = seed;
    return simulateTrace({Activity::stand(74.0, 2.0), Activity::countermovementJump(height),
                          Activity::stand(74.0, 1.5)},
                         o);
}

TEST(ExportInfo, ShowsTheColumnsAndTheMappingOrWhatToGive)
{
    TempDir dir;
    writeFileBytes(dir.file("two.csv"), "Time (s);Left (N);Right (N)\n"
                                        "0,000;300,5;400,25\n"
                                        "0,001;301,5;401,25\n"
                                        "0,002;302,5;402,25\n");
    const CliOutput two = runCli("info " + shellQuoted(dir.file("two.csv")), false);
    EXPECT_EQ(two.status, 0) << two.out;
    EXPECT_NE(two.out.find("format: export\n"
                           "column 1: \"Time (s)\" (time)\n"
                           "column 2: \"Left (N)\" (left)\n"
                           "column 3: \"Right (N)\" (right)\n"
                           "trials: 1\n"
                           "mapping: time=1 s \"Time (s)\"; left=2 \"Left (N)\"; right=3 \"Right "
                           "(N)\"; unit=N (names); rate=1000 Hz (time column); trial=1/1; "
                           "rows=2; sep=semicolon; decimal=comma\n"
                           "samples: 3\n"
                           "rate_hz: 1000\n"),
              std::string::npos)
        << two.out;

    writeFileBytes(dir.file("plain.txt"), "Fz\n700\n701\n702\n");
    const CliOutput refused = runCli("info " + shellQuoted(dir.file("plain.txt")));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("plain.txt: no column gives the time, so the rate is not known; "
                               "give --rate HZ; columns found: 1 \"Fz\" (force)"),
              std::string::npos)
        << refused.out;
    const CliOutput given =
        runCli("info " + shellQuoted(dir.file("plain.txt")) + " --rate 1200 --unit kgf", false);
    EXPECT_EQ(given.status, 0);
    EXPECT_NE(given.out.find("unit=kgf (option); rate=1200 Hz (option)"), std::string::npos)
        << given.out;

    struct Usage
    {
        std::string arguments;
        const char* says;
    };
    for (const Usage& u : {Usage{"--rate 50", "--rate must be from 100 to 10000 Hz"},
                           Usage{"--unit stone", "--unit must be N, kN, kgf or lbf, not 'stone'"},
                           Usage{"--plates 2", "--plates takes two columns, A,B"},
                           Usage{"--trial 0", "--trial counts from 1"},
                           Usage{"--column 2 --plates 2,3", "ask for different plates"}}) {
        const CliOutput r =
            runCli("info " + shellQuoted(dir.file("plain.txt")) + " " + u.arguments);
        EXPECT_EQ(r.status, 2) << u.arguments;
        EXPECT_NE(r.out.find(u.says), std::string::npos) << u.arguments << "\n" << r.out;
    }
}

// A lab's folder: the simulator's text at 1200 Hz, two plates with a decimal comma at 2000 Hz,
// two runs side by side, one column without a rate, and a note and a results sheet that are
// not recordings.
TEST(ExportMetrics, AFolderOfExportsGivesARowForEachTrialAtItsRate)
{
    TempDir dir;
    const SimulatedTrace one = jumpAt(1200, 0.31, false, 3);
    writeFileBytes(dir.file("jump1200.txt"), traceText(one.trace, true));
    const SimulatedTrace two = jumpAt(2000, 0.27, true, 4);
    std::string plates = "Time (s);Left (N);Right (N)\n";
    for (int32_t i = 0; i < two.trace.size(); ++i)
        plates += withComma(two.trace.timebase.ms(i) / 1000.0, 5) + ";" +
                  withComma(two.trace.left[static_cast<size_t>(i)], 2) + ";" +
                  withComma(two.trace.right[static_cast<size_t>(i)], 2) + "\n";
    writeFileBytes(dir.file("two plates.csv"), plates);
    const SimulatedTrace runA = jumpAt(1200, 0.22, false, 5), runB = jumpAt(1200, 0.35, false, 6);
    std::string runs = "Run #1,,Run #2,\nTime (s),Normal Force (N),Time (s),Normal Force (N)\n";
    for (int32_t i = 0; i < std::max(runA.trace.size(), runB.trace.size()); ++i) {
        char line[128];
        auto part = [&](const ForceTrace& t) {
            if (i >= t.size())
                return std::string(",");
            std::snprintf(line, sizeof line, "%.6f,%.2f", t.timebase.ms(i) / 1000.0, t(i));
            return std::string(line);
        };
        runs += part(runA.trace) + "," + part(runB.trace) + "\n";
    }
    writeFileBytes(dir.file("runs.csv"), runs);
    writeFileBytes(dir.file("plain.txt"), traceText(one.trace, false));
    writeFileBytes(dir.file("notes.txt"), "Squad testing, week 12\nKim felt the left knee\n");
    writeFileBytes(dir.file("results.csv"), "file,height_cm\njump1.v42,31.2\njump2.v42,28.4\n");

    const std::string out = dir.file("rows.out");
    const CliOutput r = runCli("metrics " + shellQuoted(dir.path().string()) + " --format csv -o " +
                               shellQuoted(out));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("1 of 4 files could not be read"), std::string::npos) << r.out;
    const auto rows = csvRows(readFileBytes(out));
    ASSERT_EQ(rows.size(), 5u) << readFileBytes(out);
    struct Expected
    {
        std::string file;
        std::string trial;
        double rate;
        int plates;
        double heightCm;
    };
    const Expected expected[] = {{"jump1200.txt", "", 1200, 1, one.jumps[0].height * 100},
                                 {"plain.txt", "", 0, 0, 0},
                                 {"runs.csv", "1", 1200, 1, runA.jumps[0].height * 100},
                                 {"runs.csv", "2", 1200, 1, runB.jumps[0].height * 100},
                                 {"two plates.csv", "", 2000, 2, two.jumps[0].height * 100}};
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& row = rows[k];
        const Expected& e = expected[k];
        SCOPED_TRACE(e.file + " " + e.trial);
        EXPECT_EQ(row.at("file"), dir.file(e.file));
        EXPECT_EQ(row.at("trial"), e.trial);
        if (e.rate == 0) {
            EXPECT_NE(row.at("error").find("give --rate HZ"), std::string::npos) << row.at("error");
            continue;
        }
        EXPECT_EQ(row.at("kind"), "export");
        EXPECT_EQ(row.at("test"), "cmj");
        EXPECT_EQ(std::stod(row.at("rate_hz")), e.rate);
        EXPECT_EQ(std::stoi(row.at("plates")), e.plates);
        EXPECT_NEAR(std::stod(row.at("height_takeoff_velocity_cm")), e.heightCm, 0.5);
        EXPECT_NEAR(std::stod(row.at("height_flight_time_cm")), e.heightCm, 0.5);
        EXPECT_NE(row.at("source").find("rate=" + std::to_string(static_cast<int>(e.rate)) +
                                        " Hz (time column)"),
                  std::string::npos)
            << row.at("source");
    }

    // The rate given, the one column reads; the table names the mapping under the rows.
    const CliOutput plain =
        runCli("metrics " + shellQuoted(dir.file("plain.txt")) + " --rate 1200");
    EXPECT_EQ(plain.status, 0) << plain.out;
    EXPECT_NE(plain.out.find("plain.txt: source: force=1; unit=N (assumed); rate=1200 Hz (option)"),
              std::string::npos)
        << plain.out;
    const CliOutput json =
        runCli("metrics --format json " + shellQuoted(dir.file("two plates.csv")), false);
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"kind\": \"export\", \"test\": \"cmj\", \"rate_hz\": 2000, "
                            "\"plates\": 2, \"source\": \"time=1 s \\\"Time (s)\\\"; left=2"),
              std::string::npos)
        << json.out;
}

// The jump and force reports of an export, as the program's analysis list shows them, with the
// export's facts last; the classic reports are refused for it.
TEST(ExportReport, TheAnalysisListEndsWithTheExportAndItsMapping)
{
    TempDir dir;
    const SimulatedTrace sim = jumpAt(1200, 0.28, false, 9);
    writeFileBytes(dir.file("jump.txt"), traceText(sim.trace, true));
    const CliOutput r =
        runCli("report jump " + shellQuoted(dir.file("jump.txt")) + " --format tsv", false);
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::string, std::string> values;
    std::vector<std::string> labels;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const std::string label = line.substr(0, line.find('\t'));
        labels.push_back(label);
        const size_t tab = line.find('\t');
        values[label] = tab == std::string::npos
                            ? ""
                            : line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    }
    EXPECT_NEAR(std::stod(values.at("Jump height (flight time)")), sim.jumps[0].height * 100, 0.5);
    EXPECT_EQ(values.at("Export"), "jump.txt");
    EXPECT_EQ(values.at("Sample rate"), "1200");
    EXPECT_EQ(values.at("Plates"), "1");
    ASSERT_GE(labels.size(), 4u);
    EXPECT_EQ(labels[labels.size() - 8], "Read as: time=1 s \"time (s)\"");
    EXPECT_EQ(labels.back(), "Read as: decimal=point");

    struct Refused
    {
        std::string arguments;
        int status;
        const char* says;
    };
    writeFileBytes(dir.file("runs.csv"), "Run #1,,Run #2,\nTime (s),Fz,Time (s),Fz\n"
                                         "0.000,700,0.000,710\n0.001,701,0.001,711\n");
    for (const Refused& c :
         {Refused{"report digital " + shellQuoted(dir.file("jump.txt")), 1,
                  "the digital report is of the program's own recordings (.t42, .v42)"},
          Refused{"report jump " + shellQuoted(dir.file("runs.csv")), 1,
                  "the file holds 2 trials side by side; give --trial N"},
          Refused{"report jump " + shellQuoted(dir.file("jump.txt")) + " --unit stone", 2,
                  "--unit must be N, kN, kgf or lbf"},
          Refused{"export-csv --report jump -o " + shellQuoted(dir.file("x.csv")) + " " +
                      shellQuoted(dir.file("jump.txt")),
                  1, "for an export of another plate use 'report jump|force'"}}) {
        const CliOutput refused = runCli(c.arguments);
        EXPECT_EQ(refused.status, c.status) << c.arguments << "\n" << refused.out;
        EXPECT_NE(refused.out.find(c.says), std::string::npos) << c.arguments << "\n"
                                                               << refused.out;
    }
    const CliOutput second =
        runCli("report force " + shellQuoted(dir.file("runs.csv")) + " --trial 2 --rate 1000");
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find("Read as: trial=2/2"), std::string::npos) << second.out;
}

} // namespace
