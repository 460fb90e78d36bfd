// Sessions against a clock of the test's own: the web app in this process over a real SQLite
// home, asked as the server asks it, its answers waited for in an event loop.

#include "web/password_hash.h"
#include "web/web_app.h"
#include "web_fixtures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

class Sessions : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(initialisePasswordHashing());
        squad_.fill();
        if (HasFatalFailure())
            return;
        WebAppOptions options;
        QString error;
        ASSERT_TRUE(resolveProgramHome(QString::fromStdString(squad_.home.path().string()),
                                       QString(), options.home, error))
            << error.toStdString();
        options.idleMinutes = 1;
        options.hosts.port = 8042;
        options.clock = [this] { return now_; };
        app_ = std::make_unique<WebApp>(std::move(options));
    }
    void TearDown() override
    {
        if (app_) {
            EXPECT_TRUE(app_->stop(60'000));
        }
    }

    WebResponse ask(const QByteArray& method, const QByteArray& path, const QByteArray& body = {})
    {
        WebRequest r;
        r.method = method;
        r.path = path;
        r.host = "127.0.0.1:8042";
        r.cookie = cookie_;
        r.address = QStringLiteral("127.0.0.1");
        r.contentType = "application/x-www-form-urlencoded";
        r.body = body;
        std::optional<WebResponse> answer;
        QEventLoop loop;
        app_->serve(r, [&](WebResponse a) {
            answer = std::move(a);
            loop.quit();
        });
        if (!answer) {
            QTimer::singleShot(60'000, &loop, &QEventLoop::quit); // a generous bound
            loop.exec();
        }
        return answer.value_or(WebResponse());
    }

    WebSquad squad_{Backend::Sqlite};
    int64_t now_ = 1'900'000'000'000; // ms
    std::unique_ptr<WebApp> app_;
    QByteArray cookie_;
};

// --idle-minutes 1: a session asked every 50 s for ten minutes holds; a minute without a request
// ends it.
TEST_F(Sessions, ASessionInUseNeverEndsByIdleness)
{
    const WebResponse login =
        ask("POST", "/login", "user=coach&password=" + QByteArray(kCoachPassword));
    ASSERT_EQ(login.status, 303);
    for (const auto& [name, value] : login.headers)
        if (name == "Set-Cookie")
            cookie_ = value.left(value.indexOf(';'));
    ASSERT_FALSE(cookie_.isEmpty());
    for (int i = 0; i < 12; ++i) {
        now_ += 50'000;
        ASSERT_EQ(ask("GET", "/api/athletes").status, 200) << "after " << (i + 1) * 50 << " s";
    }
    now_ += 61'000;
    EXPECT_EQ(ask("GET", "/api/athletes").status, 401) << "a minute without a request";
}

} // namespace
