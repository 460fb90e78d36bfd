// Other plates' exports in the athlete database, on both backends: a lab's folder imported by
// the names of its files, kept for the folder, and the same trials after the database is gone.

#include "cli/run_cli.h"
#include "core/reports/day_board.h"
#include "core/sim/simulated_trace.h"
#include "store/export_import.h"
#include "store_fixtures.h"

#include "csv_rows.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

SimulatedTrace jump(double rate, double kg, double height, bool squat, bool twoPlates,
                    uint64_t seed)
{
    TraceSimOptions o;
    o.rateHz = rate;
    o.twoPlates = twoPlates;
    o.seed = seed;
    return simulateTrace(
        {Activity::stand(kg, 2.0),
         squat ? Activity::squatJump(height) : Activity::countermovementJump(height),
         Activity::stand(kg, 1.5)},
        o);
}

// Two plates with semicolons and a decimal comma, as a lab's spreadsheet writes them.
std::string decimalComma(const ForceTrace& t)
{
    std::string s = "Time (s);Left (N);Right (N)\n";
    char line[96];
    for (int32_t i = 0; i < t.size(); ++i) {
        std::snprintf(line, sizeof line, "%.5f;%.2f;%.2f", t.timebase.ms(i) / 1000.0,
                      t.left[static_cast<size_t>(i)], t.right[static_cast<size_t>(i)]);
        for (char* c = line; *c != '\0'; ++c)
            if (*c == '.')
                *c = ',';
        s += std::string(line) + "\n";
    }
    return s;
}

class ExportImport : public testing::TestWithParam<Backend>
{
  protected:
    void SetUp() override
    {
        fs::create_directories(dir.file("home"));
        fs::create_directories(lab() + "/Kim Lee");
        fs::create_directories(lab() + "/Ana Berg");
        kimCmj = jump(1200, 76, 0.31, false, false, 11);
        writeFileBytes(lab() + "/Kim Lee/2026-03-18_cmj_1.txt", traceText(kimCmj.trace, true));
        kimSj = jump(2000, 76, 0.26, true, true, 12);
        writeFileBytes(lab() + "/Kim Lee/2026-03-18_sj_2.csv", decimalComma(kimSj.trace));
        anaCmj = jump(1200, 61, 0.24, false, false, 13);
        writeFileBytes(lab() + "/Ana Berg/2026-03-19_cmj_1.txt", traceText(anaCmj.trace, false));
        writeFileBytes(lab() + "/notes.txt", "Week 12: Kim's left knee\n");
        writeFileBytes(lab() + "/stray.csv", "Time (s),Fz\n0.000,700\n0.001,701\n0.002,702\n");
    }

    CliOutput db(const ScratchDatabase& database, const std::string& arguments,
                 bool mergeErrors = true)
    {
        return runCli("db " + arguments + " --home " + shellQuoted(dir.file("home")) +
                          " --database " + shellQuoted(database.url().toStdString()),
                      mergeErrors);
    }

    std::string lab() const { return dir.file("lab"); }

    TempDir dir{"tensa42-exports"};
    SimulatedTrace kimCmj, kimSj, anaCmj;
};

INSTANTIATE_TEST_SUITE_P(Backends, ExportImport,
                         testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

TEST_P(ExportImport, AFolderByItsNamesImportsAndRebuildsToTheSameTrials)
{
    const ScratchDatabase first(GetParam());
    const CliOutput imported =
        db(first, "import " + shellQuoted(lab()) +
                      " --rate 1200 --name-pattern '{athlete}/{date}_{test}_{n}'");
    // The one-column file takes --rate, the others their time columns; the file outside the
    // pattern stays to be assigned.
    EXPECT_EQ(imported.status, 0) << imported.out;
    EXPECT_NE(imported.out.find("added: 4\nalready there: 0\nrefused: 0\n"), std::string::npos)
        << imported.out;
    EXPECT_NE(imported.out.find("waiting to be assigned: 1"), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("note " + lab() +
                                "/Kim Lee/2026-03-18_sj_2.csv: the time column "
                                "gives 2,000 Hz; --rate 1,200 Hz is for files "
                                "without one"),
              std::string::npos)
        << imported.out;
    const size_t stray = imported.out.find("note " + lab() + "/stray.csv: ");
    ASSERT_NE(stray, std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("does not match the name pattern {athlete}/{date}_{test}_{n}; "
                                "what it would give stays to be assigned",
                                stray),
              std::string::npos)
        << imported.out;

    const std::string trials = db(first, "trials --format csv", false).out;
    const auto rows = csvRows(trials);
    ASSERT_EQ(rows.size(), 4u) << trials;
    struct Expected
    {
        const char* file;
        const char* athlete;
        const char* recordedAt; // empty: the file's own time
        const char* test;
        const char* rate;
        const char* plates;
        const char* source; // the start of the mapping kept
    };
    // Oldest first: the stray file has the time it was written, the others their names'.
    const Expected expected[] = {
        {"Kim Lee/2026-03-18_cmj_1.txt", "Kim Lee", "2026-03-18 00:00:00", "cmj", "1200", "1",
         "time=1 s \"time (s)\"; force=2 \"force (N)\"; unit=N (names); rate=1200 Hz (time "
         "column)"},
        {"Kim Lee/2026-03-18_sj_2.csv", "Kim Lee", "2026-03-18 00:00:00", "sj", "2000", "2",
         "time=1 s \"Time (s)\"; left=2 \"Left (N)\"; right=3 \"Right (N)\"; unit=N (names); "
         "rate=2000 Hz (time column)"},
        {"Ana Berg/2026-03-19_cmj_1.txt", "Ana Berg", "2026-03-19 00:00:00", "cmj", "1200", "1",
         "force=1; unit=N (assumed); rate=1200 Hz (option)"},
        {"stray.csv", "", "", "cmj", "1000", "1", "time=1 s \"Time (s)\"; force=2 \"Fz\""},
    };
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& row = rows[k];
        const Expected& e = expected[k];
        SCOPED_TRACE(e.file);
        EXPECT_EQ(row.at("file"), lab() + "/" + e.file);
        EXPECT_EQ(row.at("athlete"), e.athlete);
        if (*e.recordedAt != '\0') {
            EXPECT_EQ(row.at("recorded_at"), e.recordedAt);
        }
        EXPECT_EQ(row.at("kind"), "power");
        EXPECT_EQ(row.at("test_type"), e.test);
        EXPECT_EQ(row.at("rate_hz"), e.rate);
        EXPECT_EQ(row.at("plates"), e.plates);
        EXPECT_EQ(row.at("source").rfind(e.source, 0), 0u) << row.at("source");
    }

    // The heights at the exports' own rates.
    const CliOutput trend =
        db(first, "trend --athlete 'kim lee' --metric height_flight_time_cm", false);
    ASSERT_EQ(trend.status, 0) << trend.out;
    const auto points = lines(trend.out);
    ASSERT_EQ(points.size(), 3u) << trend.out;
    double first_, second_;
    ASSERT_EQ(std::sscanf(points[1].c_str(), "%*s %*s %*s %lf", &first_), 1) << points[1];
    ASSERT_EQ(std::sscanf(points[2].c_str(), "%*s %*s %*s %lf", &second_), 1) << points[2];
    EXPECT_NEAR(first_, kimCmj.jumps[0].height * 100, 0.5);
    EXPECT_NEAR(second_, kimSj.jumps[0].height * 100, 0.5);

    // The folder keeps what it was given; each export's sidecar its mapping, athlete, test
    // and time.
    const std::string kept = readFileBytes(lab() + "/" + kFolderSettingsFile);
    EXPECT_NE(kept.find("\nrate=1200\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\nname-pattern={athlete}/{date}_{test}_{n}\n"), std::string::npos) << kept;
    const std::string sidecar = readFileBytes(lab() + "/Kim Lee/2026-03-18_sj_2.csv.json");
    for (const char* part : {"\"name\": \"Kim Lee\"", "\"test_type\": \"sj\"",
                             "\"export_mapping\": \"time=1 s", "\"recorded_at\": "})
        EXPECT_NE(sidecar.find(part), std::string::npos) << part << "\n" << sidecar;

    // Without the database, its folders give the same trials back, with no option given.
    const ScratchDatabase second(GetParam());
    const CliOutput rebuilt = db(second, "rebuild " + shellQuoted(lab()));
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.out;
    EXPECT_NE(rebuilt.out.find("added: 4\n"), std::string::npos) << rebuilt.out;
    const auto again = csvRows(db(second, "trials --format csv", false).out);
    ASSERT_EQ(again.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        // The same trial but for its id and athlete id, which a new database gives anew.
        auto same = [](std::map<std::string, std::string> row) {
            row.erase("id");
            row.erase("athlete_id");
            return row;
        };
        EXPECT_EQ(same(again[k]), same(rows[k])) << k;
    }

    // Next week's file imports with the folder's settings alone.
    const SimulatedTrace next = jump(1200, 76, 0.33, false, false, 14);
    writeFileBytes(lab() + "/Kim Lee/2026-03-25_cmj_1.txt", traceText(next.trace, true));
    const CliOutput weekly = db(second, "import " + shellQuoted(lab()));
    EXPECT_NE(weekly.out.find("added: 1\nalready there: 4\n"), std::string::npos) << weekly.out;
    const auto kim = csvRows(db(second, "trials --athlete 'Kim Lee' --format csv", false).out);
    ASSERT_EQ(kim.size(), 3u);
    EXPECT_EQ(kim[2].at("recorded_at"), "2026-03-25 00:00:00");
    EXPECT_EQ(kim[2].at("test_type"), "cmj");
}

// The athlete report and the day's board say which trials are other plates' exports, with the
// words of the athletes window and the web: the file, the rate and the plates.
TEST_P(ExportImport, TheReportAndTheDayBoardNameTheExports)
{
    const ScratchDatabase database(GetParam());
    ASSERT_EQ(db(database, "import " + shellQuoted(lab()) +
                               " --rate 1200 --name-pattern '{athlete}/{date}_{test}_{n}'")
                  .status,
              0);
    const auto pdfText = [](const std::string& pdf) {
        return runShell("pdftotext -raw " + shellQuoted(pdf) + " -", false).out;
    };
    const std::string cmj = "export 2026-03-18_cmj_1.txt, 1200 Hz, 1 plate";
    const std::string sj = "export 2026-03-18_sj_2.csv, 2000 Hz, 2 plates";
    const std::string report = dir.file("kim.pdf");
    ASSERT_EQ(db(database, "report --athlete 'Kim Lee' -o " + shellQuoted(report)).status, 0);
    const std::string pages = pdfText(report);
    for (const std::string& part : {cmj, sj})
        EXPECT_NE(pages.find(part), std::string::npos) << part << "\n" << pages;

    const std::string where = " --date 2026-03-18 --home " + shellQuoted(dir.file("home")) +
                              " --database " + shellQuoted(database.url().toStdString());
    const CliOutput board = runCli("board" + where, false);
    ASSERT_EQ(board.status, 0) << board.out;
    // Both of Kim's counts are marked, each cell holding one export.
    const size_t row = board.out.find("Kim Lee ");
    ASSERT_NE(row, std::string::npos) << board.out;
    const std::string kim = board.out.substr(row, board.out.find('\n', row) - row);
    const auto marked = std::count(kim.begin(), kim.end(), '*');
    EXPECT_EQ(marked, 2) << kim;
    EXPECT_NE(kim.find(" 1* "), std::string::npos) << kim;
    EXPECT_NE(board.out.find(kBoardExportsLegend), std::string::npos) << board.out;
    const auto trials = csvRows(runCli("board --trials --format csv" + where, false).out);
    ASSERT_EQ(trials.size(), 2u);
    EXPECT_EQ("export " + trials[0].at("export"), cmj);
    EXPECT_EQ("export " + trials[1].at("export"), sj);
    const std::string printed = dir.file("board.pdf");
    ASSERT_EQ(runCli("board -o " + shellQuoted(printed) + where).status, 0);
    EXPECT_NE(pdfText(printed).find("*: with trials of other plates' exports"), std::string::npos)
        << pdfText(printed);
}

TEST_P(ExportImport, WhatCannotBeReadIsRefusedWithTheOptionToGive)
{
    const ScratchDatabase database(GetParam());
    const CliOutput imported = db(database, "import " + shellQuoted(lab()));
    EXPECT_EQ(imported.status, 1) << imported.out;
    EXPECT_NE(imported.out.find("refused " + lab() +
                                "/Ana Berg/2026-03-19_cmj_1.txt: no column "
                                "gives the time, so the rate is not known; "
                                "give --rate HZ"),
              std::string::npos)
        << imported.out;
    // Nothing is kept for the folder when nothing was given.
    EXPECT_FALSE(fs::exists(lab() + "/" + kFolderSettingsFile));

    for (const char* usage :
         {"--name-pattern '{who}/{date}'", "--name-pattern 'plain'", "--test jog", "--rate 20"}) {
        const CliOutput r = db(database, "import " + shellQuoted(lab()) + " " + usage);
        EXPECT_EQ(r.status, 2) << usage << "\n" << r.out;
    }
    writeFileBytes(lab() + "/" + kFolderSettingsFile, "rate=fast\n");
    const CliOutput badFolder = db(database, "import " + shellQuoted(lab()));
    EXPECT_NE(badFolder.out.find(kFolderSettingsFile + std::string(": line 1: rate must be from "
                                                                   "100 to 10000 Hz")),
              std::string::npos)
        << badFolder.out;
}

// A lab app's runs side by side: "Run #1" ... above time and force columns of each, each run as
// long as its own trace.
std::string runsSideBySide(const std::vector<SimulatedTrace>& runs, bool timeColumns = true)
{
    std::string names, columns;
    int32_t rows = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        names += (r ? "," : "") + std::string("Run #") + std::to_string(r + 1) +
                 (timeColumns ? "," : "");
        columns += (r ? "," : "") +
                   std::string(timeColumns ? "Time (s),Normal Force (N)" : "Normal Force (N)");
        rows = std::max(rows, runs[r].trace.size());
    }
    std::string s = names + "\n" + columns + "\n";
    char cell[64];
    for (int32_t i = 0; i < rows; ++i) {
        for (size_t r = 0; r < runs.size(); ++r) {
            const ForceTrace& t = runs[r].trace;
            if (i < t.size() && timeColumns)
                std::snprintf(cell, sizeof cell, "%.4f,%.2f", t.timebase.ms(i) / 1000.0, t(i));
            else if (i < t.size())
                std::snprintf(cell, sizeof cell, "%.2f", t(i));
            else
                std::snprintf(cell, sizeof cell, timeColumns ? "," : "");
            s += (r ? "," : "") + std::string(cell);
        }
        s += "\n";
    }
    return s;
}

TEST_P(ExportImport, TrialsSideBySideAreTrialsOfTheirOwnAndComeBackAsImported)
{
    const std::vector<SimulatedTrace> runs = {jump(1000, 70, 0.22, false, false, 21),
                                              jump(1000, 70, 0.31, false, false, 22),
                                              jump(1000, 70, 0.27, false, false, 23)};
    const std::string all = dir.file("runs");
    const std::string one = dir.file("picked");
    const std::string untimed = dir.file("untimed");
    for (const std::string& folder : {all, one, untimed})
        fs::create_directories(folder);
    writeFileBytes(all + "/session.csv", runsSideBySide(runs));
    writeFileBytes(one + "/session.csv", runsSideBySide({runs[0], runs[1]}));
    writeFileBytes(untimed + "/session.csv", runsSideBySide({runs[2], runs[0]}, false));

    const ScratchDatabase first(GetParam());
    const CliOutput imported =
        db(first, "import " + shellQuoted(all) + " --athlete 'Kim Lee' --test cmj");
    EXPECT_EQ(imported.status, 0) << imported.out;
    EXPECT_NE(imported.out.find("added: 3\nalready there: 0\nrefused: 0\n"), std::string::npos)
        << imported.out;
    // Only the second of the other file, named alone: nothing is kept for its folder.
    const CliOutput picked = db(first, "import " + shellQuoted(one + "/session.csv") +
                                           " --trial 2 --athlete 'Ana Berg'");
    EXPECT_NE(picked.out.find("added: 1\n"), std::string::npos) << picked.out;
    // Without a time column the rate is given; named alone, only the sidecars keep it.
    const CliOutput rated = db(first, "import " + shellQuoted(untimed + "/session.csv") +
                                          " --rate 1000 --athlete 'Mia Roth'");
    EXPECT_NE(rated.out.find("added: 2\n"), std::string::npos) << rated.out;
    EXPECT_FALSE(fs::exists(untimed + "/" + kFolderSettingsFile));

    const auto rows = csvRows(db(first, "trials --format csv", false).out);
    ASSERT_EQ(rows.size(), 6u);
    std::map<std::string, std::map<std::string, std::string>> byTrial; // "Kim Lee 2/3"
    for (const auto& row : rows) {
        const std::string& source = row.at("source");
        const size_t at = source.find("trial=");
        ASSERT_NE(at, std::string::npos) << source;
        byTrial[row.at("athlete") + " " + source.substr(at + 6, 3)] = row;
    }
    for (const char* key : {"Kim Lee 1/3", "Kim Lee 2/3", "Kim Lee 3/3", "Ana Berg 2/2",
                            "Mia Roth 1/2", "Mia Roth 2/2"})
        EXPECT_EQ(byTrial.count(key), 1u) << key;
    // Each trial its own heights, by the analysis of its own columns.
    const CliOutput trend =
        db(first, "trend --athlete 'kim lee' --metric height_flight_time_cm", false);
    const auto points = lines(trend.out);
    ASSERT_EQ(points.size(), 4u) << trend.out;
    std::vector<double> heights;
    for (size_t k = 1; k < points.size(); ++k) {
        double h = 0;
        ASSERT_EQ(std::sscanf(points[k].c_str(), "%*s %*s %*s %lf", &h), 1) << points[k];
        heights.push_back(h);
    }
    std::sort(heights.begin(), heights.end());
    EXPECT_NEAR(heights[0], runs[0].jumps[0].height * 100, 0.5);
    EXPECT_NEAR(heights[1], runs[2].jumps[0].height * 100, 0.5);
    EXPECT_NEAR(heights[2], runs[1].jumps[0].height * 100, 0.5);

    // Each trial keeps its facts and decisions in a sidecar of its own.
    const std::string secondId = byTrial["Kim Lee 2/3"].at("id");
    const CliOutput noted = db(first, "note " + secondId + " 'slipped on landing'");
    EXPECT_EQ(noted.status, 0) << noted.out;
    // Analysed again as another test from its own columns, not the file's first trial's.
    const CliOutput retyped = db(first, "set-test " + byTrial["Kim Lee 3/3"].at("id") + " sj");
    EXPECT_EQ(retyped.status, 0) << retyped.out;
    EXPECT_FALSE(fs::exists(all + "/session.csv.json"));
    for (int trial = 1; trial <= 3; ++trial) {
        const std::string sidecar =
            readFileBytes(all + "/session.csv.trial" + std::to_string(trial) + ".json");
        SCOPED_TRACE(sidecar);
        EXPECT_NE(sidecar.find("\"trial\": " + std::to_string(trial)), std::string::npos);
        EXPECT_NE(sidecar.find("trial=" + std::to_string(trial) + "/3"), std::string::npos);
        EXPECT_EQ(sidecar.find("slipped on landing") != std::string::npos, trial == 2);
    }
    EXPECT_TRUE(fs::exists(one + "/session.csv.trial2.json"));
    EXPECT_FALSE(fs::exists(one + "/session.csv.trial1.json"));

    const CliOutput again = db(first, "import " + shellQuoted(all));
    EXPECT_NE(again.out.find("added: 0\nalready there: 3\n"), std::string::npos) << again.out;

    // A new database gets the same trials back from the folders alone: all three of the one
    // file, the second only of the other, both of the untimed one at their rate, and the note.
    const ScratchDatabase second(GetParam());
    const CliOutput rebuilt = db(second, "rebuild " + shellQuoted(all) + " " + shellQuoted(one) +
                                             " " + shellQuoted(untimed));
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.out;
    EXPECT_NE(rebuilt.out.find("added: 6\n"), std::string::npos) << rebuilt.out;
    auto same = [](std::map<std::string, std::string> row) {
        row.erase("id");
        row.erase("athlete_id");
        return row;
    };
    auto sorted = [&](const std::vector<std::map<std::string, std::string>>& in) {
        std::vector<std::map<std::string, std::string>> out;
        for (const auto& row : in)
            out.push_back(same(row));
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = csvRows(db(first, "trials --format csv", false).out);
    const auto back = csvRows(db(second, "trials --format csv", false).out);
    EXPECT_EQ(sorted(back), sorted(before));
    for (const auto& row : before)
        if (row.at("source").find("trial=3/3") != std::string::npos) {
            EXPECT_EQ(row.at("test_type"), "sj");
        }
    bool noteBack = false;
    for (const auto& row : back)
        noteBack |= row.at("notes") == "slipped on landing" &&
                    row.at("source").find("trial=2/3") != std::string::npos;
    EXPECT_TRUE(noteBack);
}

TEST(NamePattern, TakesTheAthleteTestAndTimeFromTheEndOfThePath)
{
    struct Case
    {
        const char* pattern;
        const char* path;
        bool matched;
        const char* athlete;
        std::optional<TestType> test;
        const char* when; // local, "yyyy-MM-dd HH:mm"
    };
    const Case cases[] = {
        {"{athlete}/{date}_{test}_{n}", "team/Kim Lee/2026-03-18_cmj_2.csv", true, "Kim Lee",
         TestType::Countermovement, "2026-03-18 00:00"},
        {"{athlete}_{date}_{time}",
         "Ana Berg_18.03.2026_14-05.txt",
         true,
         "Ana Berg",
         {},
         "2026-03-18 14:05"},
        {"{date}/{athlete} {test}", "20260318/Mia Roth SJ.txt", true, "Mia Roth", TestType::Squat,
         "2026-03-18 00:00"},
        {"{*}_{n}_{athlete}", "export_42_Lea Kurz.csv", true, "Lea Kurz", {}, ""},
        {"{athlete}/{date}_{test}_{n}", "Kim Lee/cmj_2.csv", false, "", {}, ""},
        {"{athlete}.{n}", "Kim (1).2.txt", true, "Kim (1)", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.path);
        const NameFacts f =
            factsFromName(QString::fromLatin1(c.pattern), QString::fromUtf8(c.path));
        EXPECT_EQ(f.matched, c.matched);
        EXPECT_EQ(f.athlete.toStdString(), c.athlete);
        EXPECT_EQ(f.testType, c.test);
        const std::string when = f.recordedAt ? QDateTime::fromSecsSinceEpoch(*f.recordedAt)
                                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                                    .toStdString()
                                              : "";
        EXPECT_EQ(when, c.when);
    }
    QString why;
    EXPECT_FALSE(checkNamePattern(QStringLiteral("{athlete}/{athlete}"), why));
    EXPECT_EQ(why, "{athlete} stands twice");
    EXPECT_FALSE(checkNamePattern(QStringLiteral("{date"), why));
    EXPECT_EQ(why, "a '{' without its '}'");
}

} // namespace
