// The web view's CSV downloads, opened in a real LibreOffice Calc: a name from a file such as
// =1+2 stays text, as in every CSV of the command line and the program (one writer for all).

#include "temp_dir.h"
#include "web/web_json.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(CsvDownloads, ATeamsAndAnAthletesCsvKeepAFormulaInANameAsText)
{
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TeamStatus team;
    team.metric = "height_flight_time_cm";
    team.unit = "cm";
    TeamRow row;
    row.athlete = "=1+2";
    row.hasValue = true;
    row.latest = 31.2;
    team.rows.push_back(row);
    AthleteHistory history;
    history.name = "=1+2";
    HistoryTrial trial;
    trial.id = 7;
    trial.notes = "@SUM(1)";
    trial.metrics.push_back({"height_flight_time_cm", 31.2, "cm", 2});
    history.trials.push_back(trial);

    TempDir dir("tensa42-webcsv");
    writeFileBytes(dir.file("team.csv"), teamCsv(team).toStdString());
    writeFileBytes(dir.file("trials.csv"), trialsCsv(history).toStdString());
    const std::string command = "cd '" + dir.path().string() +
                                "' && timeout 240 soffice --headless --norestore "
                                "-env:UserInstallation=file://" +
                                dir.path().string() +
                                "/profile --convert-to html --outdir out team.csv trials.csv "
                                "> soffice.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFileBytes(dir.file("soffice.log"));
    for (const char* page : {"out/team.html", "out/trials.html"}) {
        const std::string html = readFileBytes(dir.file(page));
        ASSERT_FALSE(html.empty()) << page;
        EXPECT_NE(html.find(">'=1+2<"), std::string::npos) << page << "\n" << html;
    }
    EXPECT_NE(readFileBytes(dir.file("out/trials.html")).find(">'@SUM(1)<"), std::string::npos);
}

} // namespace
