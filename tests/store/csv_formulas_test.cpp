// Names come from files anyone can write. Every CSV the command line writes, opened in a real
// LibreOffice Calc, keeps a name such as =1+2 as text: the spreadsheet never runs it as a
// formula. The program's Export CSV and day board write through the same writers as
// export-csv and board.

#include "cli/run_cli.h"
#include "store_fixtures.h"

#include <regex>

namespace {

namespace fs = std::filesystem;

bool haveCalc()
{
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

// The cells of an HTML table as Calc writes a sheet: text cells, and the numbers it computed.
std::vector<std::string> cellsOf(const std::string& html)
{
    std::vector<std::string> cells;
    const std::regex cell("<td[^>]*>(?:<[^>]*>)*([^<]*)");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), cell);
         it != std::sregex_iterator(); ++it)
        cells.push_back((*it)[1].str());
    return cells;
}

TEST(CsvFormulas, EveryCsvOfTheCommandLineKeepsAFormulaInANameAsText)
{
    if (!haveCalc())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TempDir work("tensa42-formula");
    const std::string home = work.file("home");
    const std::string data = home + "/DATA";
    fs::create_directories(data);
    // A jump dated on the day the board is asked for.
    const char* names[] = {"=1+2", "+1+2", "-1+2", "@SUM(1)"};
    int32_t start = static_cast<int32_t>(testingDayAt(10, 0));
    for (const char* name : names) {
        for (int k = 0; k < 2; ++k) {
            SimulatedTest sim = simulatedJump(0.3 + 0.01 * k, 70.0, 200 + k);
            saveSimulated(data + "/" + std::to_string(start) + ".v42",
                          subjectNamed(name, Sex::Female), sim, start);
            start += 60;
        }
    }
    auto run = [&](const std::string& arguments, const std::string& file) {
        const CliOutput r =
            runCli(arguments + " --home " + shellQuoted(home), /*mergeErrors=*/false);
        EXPECT_EQ(r.status, 0) << arguments << "\n" << r.out;
        writeFileBytes(work.file(file), r.out);
    };
    ASSERT_EQ(runCli("db sync --home " + shellQuoted(home)).status, 0);
    run("db athletes --format csv", "athletes.csv");
    run("db trials --format csv", "trials.csv");
    run("db team --metric height_flight_time_cm --format csv", "team.csv");
    run("board --date 2026-03-14 --format csv", "board.csv");
    run("board --date 2026-03-14 --trials --format csv", "board-trials.csv");
    const std::string first = data + "/" + std::to_string(testingDayAt(10, 0)) + ".v42";
    const CliOutput exported = runCli("export-csv " + shellQuoted(first) + " --report jump -o " +
                                      shellQuoted(work.file("jump.csv")));
    ASSERT_EQ(exported.status, 0) << exported.out;
    const char* files[] = {"athletes.csv", "trials.csv",       "team.csv",
                           "board.csv",    "board-trials.csv", "jump.csv"};
    std::string list;
    for (const char* f : files) {
        ASSERT_NE(readFileBytes(work.file(f)).find("'=1+2"), std::string::npos)
            << f << ":\n"
            << readFileBytes(work.file(f));
        list += std::string(" ") + f;
    }
    const std::string command = "cd " + shellQuoted(work.path().string()) +
                                " && timeout 240 soffice --headless --norestore "
                                "-env:UserInstallation=file://" +
                                work.path().string() + "/profile --convert-to html --outdir out" +
                                list + " > soffice.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFileBytes(work.file("soffice.log"));
    for (const char* f : files) {
        const std::string html =
            readFileBytes(work.file("out/" + fs::path(f).stem().string() + ".html"));
        const std::vector<std::string> cells = cellsOf(html);
        SCOPED_TRACE(f);
        ASSERT_FALSE(cells.empty()) << html;
        // The name is a text in Calc (the board tells namesakes apart after it), never the 3
        // its formula would give.
        const auto shown = [&](const std::string& name) {
            return std::any_of(cells.begin(), cells.end(),
                               [&](const std::string& c) { return c.rfind(name, 0) == 0; });
        };
        EXPECT_TRUE(shown("'=1+2")) << html;
        if (std::string(f) != "jump.csv") {
            for (const char* name : {"'+1+2", "'-1+2", "'@SUM(1)"})
                EXPECT_TRUE(shown(name)) << name << "\n" << html;
        }
    }
}

} // namespace
