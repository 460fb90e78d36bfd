// A team's status compares one test type's values with the same test's baseline: an athlete's
// drop jumps never count as her countermovement jumps, and drop jumps from another box never as
// her baseline. Through the service and "tensa42-cli db team", on both databases.

#include "cli/run_cli.h"
#include "store/athlete_history_source.h"
#include "store_fixtures.h"

#include <optional>

namespace {

// Mia: countermovement jumps on days 0-2, then drop jumps from 0.30 m on days 3-4 and from
// 0.40 m on day 5, all later than her last countermovement jump. Ben: countermovement jumps only.
class TeamStatusByTest : public testing::TestWithParam<Backend>
{
  protected:
    void SetUp() override
    {
        const SubjectInfo mia = subjectNamed("Mia Roth", Sex::Female);
        const SubjectInfo ben = subjectNamed("Ben Ott", Sex::Male);
        int day = 0;
        auto at = [](int d) { return SquadFolder::kFirstDay + 86400 * d; };
        for (const double height : {0.30, 0.31, 0.32}) {
            SimulatedTest sim = simulatedJump(height, 62.0, 40 + day);
            saveSimulated(folder.file("mia-cmj" + std::to_string(day) + ".v42"), mia, sim, at(day));
            SimulatedTest other = simulatedJump(height + 0.1, 80.0, 50 + day);
            saveSimulated(folder.file("ben-cmj" + std::to_string(day) + ".v42"), ben, other,
                          at(day) + 600);
            ++day;
        }
        for (const double box : {0.30, 0.30, 0.40}) {
            SimulatedTestOptions options;
            options.kind = TestKind::Force;
            options.settle = 100;
            options.limit = 6000;
            options.seed = 60 + day;
            Activity drop = Activity::dropJump(box, 200, 0.20 + 0.01 * day);
            drop.kg = 62;
            SimulatedTest sim = simulateTest({drop, Activity::stand(0.0, 2.5)}, options);
            const std::string file = "mia-drop" + std::to_string(day) + ".t42";
            saveSimulated(folder.file(file), mia, sim, at(day));
            boxes[file] = box;
            ++day;
        }
        ASSERT_TRUE(service.open(StoreService::Access::Create)) << service.error().toStdString();
        const ImportSummary imported =
            service.importFolders({QString::fromStdString(folder.path().string())});
        ASSERT_EQ(imported.added, 9) << imported.failure.toStdString();
        for (const TrialRecord& t : service.trials(TrialFilter())) {
            for (const auto& [file, box] : boxes) {
                if (t.filePath.endsWith(QString::fromStdString(file))) {
                    ASSERT_TRUE(service.setTrialTestType(t.id, TestType::Drop, box))
                        << service.error().toStdString();
                }
            }
        }
    }

    const TeamRow& rowOf(const TeamStatus& status, const std::string& athlete)
    {
        for (const TeamRow& r : status.rows)
            if (r.athlete == athlete)
                return r;
        ADD_FAILURE() << "no row of " << athlete;
        static const TeamRow none;
        return none;
    }

    CliOutput db(const std::string& arguments)
    {
        return runShell("TZ=UTC " + shellQuoted(cliPath()) + " db " + arguments + " --home " +
                        shellQuoted(home.path().string()) + " --database " +
                        shellQuoted(database.url().toStdString()));
    }

    TempDir folder{"tensa42-team"};
    TempDir home{"tensa42-team-home"};
    std::map<std::string, double> boxes;
    ScratchDatabase database{GetParam()};
    StoreService service{homeFor(database.url(), home.path().string())};
};

INSTANTIATE_TEST_SUITE_P(Backends, TeamStatusByTest,
                         testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

TEST_P(TeamStatusByTest, ADropJumpNeverCountsInACountermovementJumpsRow)
{
    // Both tests give a flight-time height: each row holds its own test's only.
    const QString height = QStringLiteral("height_flight_time_cm");
    const std::vector<TestType> types = service.testTypesWithMetric(std::nullopt, height);
    EXPECT_EQ(types, (std::vector<TestType>{TestType::Countermovement, TestType::Drop}));

    const auto cmj = service.teamStatus(std::nullopt, TestType::Countermovement, height);
    ASSERT_TRUE(cmj) << service.error().toStdString();
    EXPECT_EQ(cmj->testType, TestType::Countermovement);
    ASSERT_EQ(cmj->rows.size(), 2u);
    const TeamRow& mia = rowOf(*cmj, "Mia Roth");
    EXPECT_EQ(mia.latestTime, SquadFolder::kFirstDay + 86400 * 2);
    EXPECT_NEAR(mia.latest, 32.0, 1.5);
    EXPECT_EQ(mia.baseline.sessions, 2);
    EXPECT_NEAR(mia.baseline.mean, 30.5, 1.5);
    EXPECT_FALSE(mia.boxHeightM);

    // Her drop jumps: only the latest box's, so the 0.40 m jump has no baseline yet.
    const auto drop = service.teamStatus(std::nullopt, TestType::Drop, height);
    ASSERT_TRUE(drop) << service.error().toStdString();
    EXPECT_EQ(drop->label, "Jump height");
    const TeamRow& miaDrop = rowOf(*drop, "Mia Roth");
    EXPECT_EQ(miaDrop.latestTime, SquadFolder::kFirstDay + 86400 * 5);
    ASSERT_TRUE(miaDrop.boxHeightM);
    EXPECT_DOUBLE_EQ(*miaDrop.boxHeightM, 0.40);
    EXPECT_EQ(miaDrop.baseline.sessions, 0);
    EXPECT_FALSE(miaDrop.change.known);
    EXPECT_FALSE(rowOf(*drop, "Ben Ott").hasValue);

    // A drop jump's own headline metric.
    const auto rsi = service.teamStatus(std::nullopt, TestType::Drop, QStringLiteral("rsi_m_s"));
    ASSERT_TRUE(rsi);
    EXPECT_EQ(rsi->label, "RSI");
    EXPECT_TRUE(rowOf(*rsi, "Mia Roth").hasValue);
}

// The team's athletes and their values are two reads: one moment for both. Another station
// moves Ben to another team between them; the status is that of the moment the read began (Ben
// with his values), never Ben listed without any, and the next read is without him.
TEST_P(TeamStatusByTest, AReaderOfTheTeamSeesOneMomentWhileAnotherStationChangesIt)
{
    for (const char* name : {"Mia Roth", "Ben Ott"})
        ASSERT_TRUE(service.setTeam(service.findAthlete(QString::fromLatin1(name)).id,
                                    QStringLiteral("Lab")));
    AthleteStore reader;
    ASSERT_TRUE(reader.open(database.location(), AthleteStore::Mode::Read))
        << reader.error().toStdString();
    std::optional<CliOutput> moved;
    reader.connection().setBeforeStatement([&](const QString& sql) {
        // The first statement of the values' read.
        if (!moved && sql.contains(QLatin1String("WHERE d.excluded <> 0")))
            moved = db("set-team 'Ben Ott' Gym");
    });
    const QString height = QStringLiteral("height_flight_time_cm");
    TeamStatus during;
    ASSERT_TRUE(loadTeamStatus(reader, QStringLiteral("Lab"), TestType::Countermovement, height,
                               SwcSettings(), during))
        << reader.error().toStdString();
    ASSERT_TRUE(moved.has_value()) << "the values were not read";
    ASSERT_EQ(moved->status, 0) << moved->out;
    ASSERT_EQ(during.rows.size(), 2u);
    EXPECT_TRUE(rowOf(during, "Ben Ott").hasValue);
    EXPECT_NEAR(rowOf(during, "Ben Ott").latest, 42.0, 1.5);

    reader.connection().setBeforeStatement({});
    TeamStatus after;
    ASSERT_TRUE(loadTeamStatus(reader, QStringLiteral("Lab"), TestType::Countermovement, height,
                               SwcSettings(), after));
    ASSERT_EQ(after.rows.size(), 1u);
    EXPECT_EQ(after.rows[0].athlete, "Mia Roth");
}

TEST_P(TeamStatusByTest, DbTeamTakesTheTestType)
{
    struct Case
    {
        const char* arguments;
        int status;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Two test types with the metric: the user chooses.
        {"team --metric height_flight_time_cm",
         2,
         {"has values in several test types (cmj, drop); choose one with --test TYPE"}},
        {"team --metric height_flight_time_cm --test leap",
         2,
         {"--test must be cmj, sj, drop, hops, isometric or force, not 'leap'"}},
        {"team --metric height_flight_time_cm --test cmj --format csv",
         0,
         {"athlete,latest,value,baseline,change,percent,status,unit\r\n", "Mia Roth,2026-09-03,"}},
        // A drop jump's row names its box.
        {"team --metric rsi_m_s --test drop --format csv",
         0,
         {"athlete,latest,value,baseline,change,percent,status,unit,box_height_m\r\n",
          "Mia Roth,2026-09-06,", ",m/s,0.40", "Ben Ott,,,,,,,,"}},
        // The only test type with the metric needs no --test.
        {"team --metric rsi_m_s --format csv", 0, {",m/s,0.40"}},
    };
    for (const Case& c : cases) {
        const CliOutput r = db(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out;
        for (const std::string& e : c.expected)
            EXPECT_NE(r.out.find(e), std::string::npos) << c.arguments << "\n" << r.out;
    }
}

} // namespace
