// The web view's board is the program's: on one filled day, /api/board and /board.csv give what
// "tensa42-cli board --format json" and "board --trials --format csv" give, on both databases.

#include "web_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject objectOf(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return d.object();
}

class BoardParity : public testing::TestWithParam<Backend>
{
};

INSTANTIATE_TEST_SUITE_P(Backends, BoardParity, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

TEST_P(BoardParity, TheWebShowsTheBoardTheCommandLineGives)
{
    WebSquad day(GetParam());
    const char* const ola = "<b>Ola</b> \"Sand\", Jr.";
    const struct
    {
        const char* name;
        double kg;
        int cm;
        int64_t time;
    } jumps[] = {
        {"Mia Roth", 58, 30, testingDayAt(10, 0)},        {"Mia Roth", 58, 32, testingDayAt(10, 5)},
        {"Tom Ek", 80, 36, testingDayAt(10, 10)},         {ola, 70, 34, testingDayAt(10, 15)},
        {"Mia Roth", 58, 29, testingDayAt(10, 20)}, // set to a squat jump below
        {"Tom Ek", 80, 40, testingDayAt(10, 25)},   // excluded below
        {"Mia Roth", 58, 28, testingDayAt(9, 0) - 86400},
    };
    std::filesystem::create_directories(day.home.path() / "DATA");
    int seed = 1;
    for (const auto& j : jumps) {
        const std::string raw = day.home.file("jump.raw");
        const CliOutput r = runShell(
            shellQuoted(plateSimPath()) + " --seed " + std::to_string(seed) + " -o " +
            shellQuoted(raw) + " 'stand " + std::to_string(j.kg) +
            " kg 2 s, countermovement jump " + std::to_string(j.cm) + " cm, stand 1 s' && " +
            shellQuoted(cliPath()) + " acquire --mode fill --limit 5000 --kind power --body-mass " +
            std::to_string(j.kg) + " --offset 103 --gain 1.25 -i " + shellQuoted(raw) + " --name " +
            shellQuoted(j.name) + " --start-time " + std::to_string(j.time) + " -o " +
            shellQuoted(day.home.file("DATA/jump" + std::to_string(seed) + ".v42")));
        ASSERT_EQ(r.status, 0) << r.out;
        ++seed;
    }
    ASSERT_EQ(runCli("db import " + shellQuoted(day.home.file("DATA")) + day.whereText()).status,
              0);
    const std::string date = " --date 2026-03-14" + day.whereText();
    const QJsonObject listed =
        objectOf("{\"trials\": " + runCli("board --trials --format json" + date).out + "}");
    const QJsonArray trials = listed["trials"].toArray();
    ASSERT_EQ(trials.size(), 6);
    ASSERT_EQ(runCli("db set-test " + std::to_string(trials[4]["trial"].toInteger()) + " sj" +
                     day.whereText())
                  .status,
              0);
    ASSERT_EQ(runCli("db exclude " + std::to_string(trials[5]["trial"].toInteger()) +
                     " --reason slipped" + day.whereText())
                  .status,
              0);
    day.addUser("coach", "--role coach", kCoachPassword);
    ASSERT_FALSE(HasFatalFailure());

    ServerProcess server;
    ASSERT_TRUE(server.start(day.where()));
    const std::string coach = sessionCookie(logIn(server.port(), "coach", kCoachPassword));
    ASSERT_FALSE(coach.empty());

    // The board: the same columns, rows in the same order, the same count, best and last.
    const CliOutput cliBoard = runCli("board --format json" + date);
    ASSERT_EQ(cliBoard.status, 0) << cliBoard.out;
    const QJsonObject expected = objectOf(cliBoard.out);
    HttpResponse r = http(server.port(), "GET", "/api/board?day=2026-03-14", {coach});
    ASSERT_EQ(r.status, 200) << r.body;
    const QJsonObject web = objectOf(r.body);
    EXPECT_EQ(web["date"], expected["date"]);
    EXPECT_EQ(web["trials"].toInt(), 5) << "the excluded trial does not count";
    const QJsonArray columns = web["columns"].toArray();
    ASSERT_EQ(columns.size(), 2) << "cmj and sj";
    for (qsizetype c = 0; c < columns.size(); ++c)
        for (const char* key : {"test", "metric", "unit"})
            EXPECT_EQ(columns[c][QLatin1String(key)], expected["columns"][c][QLatin1String(key)])
                << key;
    const QJsonArray athletes = web["athletes"].toArray();
    const QJsonArray expectedAthletes = expected["athletes"].toArray();
    ASSERT_EQ(athletes.size(), 3);
    ASSERT_EQ(athletes.size(), expectedAthletes.size());
    // By name as people sort them (punctuation before letters), not by the first trial.
    EXPECT_EQ(athletes[0]["athlete"].toString(), QString::fromUtf8(ola));
    EXPECT_EQ(athletes[1]["athlete"].toString(), QStringLiteral("Mia Roth"));
    for (qsizetype a = 0; a < athletes.size(); ++a) {
        EXPECT_EQ(athletes[a]["athlete"], expectedAthletes[a]["athlete"]);
        EXPECT_TRUE(athletes[a]["athlete_id"].isDouble()) << "each row links its athlete";
        for (qsizetype c = 0; c < columns.size(); ++c)
            for (const char* key : {"count", "best", "last"})
                EXPECT_EQ(athletes[a]["cells"][c][QLatin1String(key)],
                          expectedAthletes[a]["cells"][c][QLatin1String(key)])
                    << a << " " << c << " " << key;
    }
    EXPECT_EQ(athletes[1]["cells"][0]["count"].toInt(), 2) << "Mia's two jumps of the day";
    EXPECT_EQ(athletes[1]["cells"][1]["count"].toInt(), 1) << "and her squat jump";
    EXPECT_EQ(athletes[2]["cells"][0]["count"].toInt(), 1) << "Tom's excluded jump left out";

    // The download is the day's trials, byte for byte.
    const CliOutput cliTrials = runCli("board --trials --format csv" + date);
    ASSERT_EQ(cliTrials.status, 0);
    r = http(server.port(), "GET", "/board.csv?day=2026-03-14", {coach});
    ASSERT_EQ(r.status, 200);
    // With the byte order mark spreadsheet programs expect of a UTF-8 download.
    EXPECT_EQ(r.body, "\xEF\xBB\xBF" + cliTrials.out);

    // The page shows the same numbers, the name as text.
    r = http(server.port(), "GET", "/board?day=2026-03-14", {coach});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body.find("<b>Ola"), std::string::npos);
    EXPECT_NE(r.body.find("&lt;b&gt;Ola&lt;/b&gt; &quot;Sand&quot;, Jr."), std::string::npos);
    for (const QJsonValue& a : athletes)
        for (const QJsonValue& cell : a["cells"].toArray())
            if (cell["count"].toInt() > 0) {
                const std::string best =
                    cell["best_text"].isString() ? cell["best_text"].toString().toStdString() : "–";
                EXPECT_NE(r.body.find("<span class=\"best\">" + best + "</span>"),
                          std::string::npos)
                    << best;
            }
    EXPECT_EQ(server.stop(), 0) << "the server did not stop cleanly";
}

} // namespace
