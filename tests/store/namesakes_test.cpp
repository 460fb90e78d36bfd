// Two athletes of one name are told apart wherever athletes are listed or named by the
// database (the team's status, "db team", "db trials", the athlete report and the trend), and
// lists sort names as people do. Through the service and the command line, on both databases.

#include "cli/run_cli.h"
#include "csv_rows.h"
#include "store_fixtures.h"

namespace {

const QString kHeight = QStringLiteral("height_takeoff_velocity_cm");

// U21: Mia Roth (2004), Ängström Eva, Ben Ott and Zoë Ek; U19: another Mia Roth (2006). Each
// with one countermovement jump.
class Namesakes : public testing::TestWithParam<Backend>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.open(StoreService::Access::Create)) << service.error().toStdString();
        struct Who
        {
            const char* name;
            int born;
            const char* team;
        };
        const Who squad[] = {{"Mia Roth", 2004, "U21"},
                             {"Mia Roth", 2006, "U19"},
                             {"Ängström Eva", 2003, "U21"},
                             {"Zoë Ek", 2005, "U21"},
                             {"Ben Ott", 2004, "U21"}};
        int seed = 30;
        for (const Who& w : squad) {
            AthleteRecord a;
            a.name = QString::fromUtf8(w.name);
            a.birthYear = w.born;
            a.team = QString::fromUtf8(w.team);
            const auto id = service.createAthlete(a);
            ASSERT_TRUE(id) << service.error().toStdString();
            ids.push_back(*id);
            // The file names someone else: each trial is given to its athlete by hand.
            SimulatedTest sim = simulatedJump(0.30, 62.0, seed);
            const std::string file = "jump" + std::to_string(seed++) + ".v42";
            saveSimulated(folder.file(file), subjectNamed("Someone", Sex::Female), sim,
                          SquadFolder::kFirstDay + 3600 * seed);
            files.push_back(file);
        }
        const ImportSummary imported =
            service.importFolders({QString::fromStdString(folder.path().string())});
        ASSERT_EQ(imported.added, 5) << imported.failure.toStdString();
        for (const TrialRecord& t : service.trials(TrialFilter())) {
            for (size_t i = 0; i < files.size(); ++i) {
                if (t.filePath.endsWith(QString::fromStdString(files[i]))) {
                    ASSERT_TRUE(service.assignTrial(t.id, ids[i])) << service.error().toStdString();
                }
            }
        }
    }

    CliOutput db(const std::string& arguments)
    {
        return runShell("TZ=UTC LC_ALL=C QT_QPA_PLATFORM=offscreen " + shellQuoted(cliPath()) +
                        " db " + arguments + " --home " + shellQuoted(home.path().string()) +
                        " --database " + shellQuoted(database.url().toStdString()));
    }

    std::string pdfText(const std::string& pdf)
    {
        const CliOutput text = runShell("pdftotext -raw " + shellQuoted(pdf) + " -", false);
        EXPECT_EQ(text.status, 0);
        return text.out;
    }

    // One column of a CSV the tool wrote, row by row.
    static std::vector<std::string> column(const std::string& csv, const std::string& name)
    {
        std::vector<std::string> out;
        for (const auto& row : csvRows(csv))
            out.push_back(row.count(name) ? row.at(name) : "");
        return out;
    }

    TempDir folder{"tensa42-namesakes"};
    TempDir home{"tensa42-namesakes-home"};
    TempDir work{"tensa42-namesakes-out"};
    std::vector<int64_t> ids;
    std::vector<std::string> files;
    ScratchDatabase database{GetParam()};
    StoreService service{homeFor(database.url(), home.path().string())};
};

INSTANTIATE_TEST_SUITE_P(Backends, Namesakes, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

TEST_P(Namesakes, TheTeamsStatusTellsThemApartAndSortsAsPeopleDo)
{
    struct Case
    {
        std::optional<QString> team;
        std::vector<std::string> rows;
    };
    // The other Mia Roth is in another team: she is told apart all the same, so that both
    // teams' lists name one person each.
    const Case cases[] = {
        {QStringLiteral("U21"), {"Ängström Eva", "Ben Ott", "Mia Roth (2004, U21)", "Zoë Ek"}},
        {QStringLiteral("U19"), {"Mia Roth (2006, U19)"}},
        {std::nullopt,
         {"Ängström Eva", "Ben Ott", "Mia Roth (2004, U21)", "Mia Roth (2006, U19)", "Someone",
          "Zoë Ek"}},
    };
    for (const Case& c : cases) {
        const auto status = service.teamStatus(c.team, TestType::Countermovement, kHeight);
        ASSERT_TRUE(status) << service.error().toStdString();
        std::vector<std::string> rows;
        for (const TeamRow& r : status->rows)
            rows.push_back(r.athlete);
        EXPECT_EQ(rows, c.rows) << c.team.value_or(QStringLiteral("*")).toStdString();
    }

    const CliOutput team =
        db("team --team U21 --metric " + kHeight.toStdString() + " --format csv");
    ASSERT_EQ(team.status, 0) << team.out;
    EXPECT_EQ(
        column(team.out, "athlete"),
        (std::vector<std::string>{"Ängström Eva", "Ben Ott", "Mia Roth (2004, U21)", "Zoë Ek"}))
        << team.out;
    // The list of athletes keeps each name as it is (its id, year and team beside it), in the
    // same order.
    const CliOutput athletes = db("athletes --format csv");
    ASSERT_EQ(athletes.status, 0) << athletes.out;
    EXPECT_EQ(column(athletes.out, "name"),
              (std::vector<std::string>{"Ängström Eva", "Ben Ott", "Mia Roth", "Mia Roth",
                                        "Someone", "Zoë Ek"}))
        << athletes.out;
    const std::string pdf = work.file("team.pdf");
    ASSERT_EQ(db("team --metric " + kHeight.toStdString() + " -o " + shellQuoted(pdf)).status, 0);
    const std::string page = pdfText(pdf);
    const size_t first = page.find("Mia Roth (2004, U21)");
    EXPECT_NE(first, std::string::npos) << page;
    EXPECT_NE(page.find("Mia Roth (2006, U19)"), std::string::npos) << page;
    EXPECT_LT(page.find("Ängström Eva"), page.find("Ben Ott")) << page;

    // Team names too, for every team chooser.
    ASSERT_TRUE(service.setTeam(ids[4], QStringLiteral("Ältere")));
    EXPECT_EQ(service.teams(), (QStringList{QStringLiteral("Ältere"), QStringLiteral("U19"),
                                            QStringLiteral("U21")}));
}

TEST_P(Namesakes, EachTrialReportAndTrendNamesWhichOfThem)
{
    // In the order of the trials; a name no other athlete has stays as it is.
    const CliOutput trials = db("trials --format csv");
    ASSERT_EQ(trials.status, 0) << trials.out;
    EXPECT_EQ(column(trials.out, "athlete"),
              (std::vector<std::string>{"Mia Roth (2004, U21)", "Mia Roth (2006, U19)",
                                        "Ängström Eva", "Zoë Ek", "Ben Ott"}))
        << trials.out;

    const std::string id = std::to_string(ids[1]);
    const std::string report = work.file("report.pdf");
    ASSERT_EQ(db("report --athlete " + id + " -o " + shellQuoted(report)).status, 0);
    EXPECT_NE(pdfText(report).find("Mia Roth (2006, U19)"), std::string::npos) << pdfText(report);
    const std::string trend = work.file("trend.pdf");
    const CliOutput plotted = db("trend --athlete " + id + " --metric " + kHeight.toStdString() +
                                 " -o " + shellQuoted(trend));
    ASSERT_EQ(plotted.status, 0) << plotted.out;
    EXPECT_NE(pdfText(trend).find("Mia Roth (2006, U19): Jump height"), std::string::npos)
        << pdfText(trend);
}

} // namespace
