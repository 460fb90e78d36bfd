// Other plates' exports in the web view: an athlete's page, its trials' API and CSV list them
// with their file, rate and plates, on both backends.

#include "core/sim/simulated_trace.h"
#include "web_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class ExportPages : public testing::TestWithParam<Backend>
{
  protected:
    void SetUp() override
    {
        squad_.fill();
        if (HasFatalFailure())
            return;
        // Two exports of Ben's, named by the lab's pattern, at 2000 Hz on two plates.
        const std::filesystem::path lab = squad_.home.path() / "lab" / "Ben Ott";
        std::filesystem::create_directories(lab);
        for (int n = 1; n <= 2; ++n) {
            TraceSimOptions o;
            o.rateHz = 2000;
            o.twoPlates = true;
            o.seed = static_cast<uint64_t>(n);
            const SimulatedTrace sim = simulateTrace(
                {Activity::stand(80.0, 2.0), Activity::countermovementJump(0.25 + 0.02 * n),
                 Activity::stand(80.0, 1.5)},
                o);
            writeFileBytes(
                (lab / ("2026-03-1" + std::to_string(n) + "_cmj_" + std::to_string(n) + ".txt"))
                    .string(),
                traceText(sim.trace, true));
        }
        AthleteStore store;
        ASSERT_TRUE(store.open(squad_.location())) << store.error().toStdString();
        ExportImportSettings settings;
        settings.namePattern = QStringLiteral("{athlete}/{date}_{test}_{n}");
        store.setExportImport(settings);
        const ImportSummary s = store.importFolders({QString::fromStdString(lab.parent_path())});
        ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
        ASSERT_EQ(s.added, 2);
        store.close();
        ASSERT_TRUE(server_.start(squad_.where())) << "the server did not start";
        port_ = server_.port();
    }
    void TearDown() override
    {
        if (server_.pid() > 0) {
            EXPECT_EQ(server_.stop(), 0) << "the server did not stop cleanly";
        }
    }

    WebSquad squad_{GetParam()};
    ServerProcess server_;
    int port_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Backends, ExportPages, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

TEST_P(ExportPages, TheAthletesPageListsTheExportsWithTheirRateAndPlates)
{
    const std::string coach = sessionCookie(logIn(port_, "coach", kCoachPassword));
    ASSERT_FALSE(coach.empty());
    const std::string ben = std::to_string(squad_.ben);
    const HttpResponse page = http(port_, "GET", "/athletes/" + ben, {coach});
    ASSERT_EQ(page.status, 200);
    for (const char* part : {"export 2026-03-11_cmj_1.txt, 2000 Hz, 2 plates",
                             "export 2026-03-12_cmj_2.txt, 2000 Hz, 2 plates", "2026-03-12"})
        EXPECT_NE(page.body.find(part), std::string::npos) << part;

    const HttpResponse api = http(port_, "GET", "/api/athletes/" + ben + "/trials", {coach});
    ASSERT_EQ(api.status, 200);
    const QJsonArray trials = QJsonDocument::fromJson(QByteArray::fromStdString(api.body)).array();
    int exports = 0;
    for (const QJsonValue& v : trials) {
        const QJsonObject t = v.toObject();
        if (!t.contains(QStringLiteral("source")))
            continue;
        ++exports;
        EXPECT_TRUE(t.value(QStringLiteral("source")).toString().endsWith(", 2000 Hz, 2 plates"));
        EXPECT_TRUE(t.value(QStringLiteral("metrics"))
                        .toObject()
                        .contains(QStringLiteral("height_flight_time_cm")));
    }
    EXPECT_EQ(exports, 2);

    const HttpResponse csv = http(port_, "GET", "/athletes/" + ben + "/trials.csv", {coach});
    ASSERT_EQ(csv.status, 200);
    EXPECT_NE(csv.body.find(",notes,source,"), std::string::npos) << csv.body.substr(0, 300);
    EXPECT_NE(csv.body.find("2026-03-11_cmj_1.txt, 2000 Hz, 2 plates"), std::string::npos);

    // The day's board marks a count that holds an export, and says what the mark means.
    const HttpResponse board = http(port_, "GET", "/board?day=2026-03-12", {coach});
    ASSERT_EQ(board.status, 200);
    EXPECT_NE(board.body.find("· 1×*</span>"), std::string::npos) << board.body;
    EXPECT_NE(board.body.find("<p class=\"status\" id=\"board-legend\">*: with trials of other"),
              std::string::npos)
        << board.body;
    const HttpResponse boardApi = http(port_, "GET", "/api/board?day=2026-03-12", {coach});
    ASSERT_EQ(boardApi.status, 200);
    EXPECT_NE(boardApi.body.find("\"count\": 1, \"mark\": \"*\""), std::string::npos)
        << boardApi.body;
    const HttpResponse before = http(port_, "GET", "/board?day=2026-03-10", {coach});
    EXPECT_NE(before.body.find("id=\"board-legend\" hidden"), std::string::npos) << before.body;
}

} // namespace
