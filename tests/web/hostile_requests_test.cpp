// Requests meant to hurt the server: paths out of its resources, headers and bodies too large,
// clients that never finish, broken cookies, pipelined and malformed requests, and a thousand
// connections at once. The server answers or drops each without harm, keeps serving, and stops
// cleanly at the end (under the sanitizer build: no error, no leak).

#include "web_fixtures.h"

#include <atomic>
#include <sys/resource.h>
#include <thread>

namespace {

class Hostile : public testing::Test
{
  protected:
    void SetUp() override
    {
        squad_.fill();
        if (HasFatalFailure())
            return;
        // Slow clients are dropped after two seconds here, so the test need not wait long.
        std::vector<std::string> args = squad_.where();
        args.insert(args.end(), {"--request-seconds", "2"});
        ASSERT_TRUE(server_.start(args)) << "the server did not start";
        port_ = server_.port();
        cookie_ = sessionCookie(logIn(port_, "coach", kCoachPassword));
        ASSERT_FALSE(cookie_.empty());
    }
    void TearDown() override
    {
        if (server_.pid() > 0) {
            // Whatever happened, it still answers, and then stops cleanly.
            EXPECT_EQ(http(port_, "GET", "/login").status, 200);
            EXPECT_EQ(server_.stop(), 0) << "the server did not stop cleanly";
        }
    }

    WebSquad squad_{Backend::Sqlite};
    ServerProcess server_;
    int port_ = 0;
    std::string cookie_;
};

TEST_F(Hostile, PathsOutsideTheServersOwnResourcesAreNotFound)
{
    for (const char* path :
         {"/static/../../../../etc/passwd", "/static/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
          "/static/..%2f..%2f..%2fetc%2fpasswd", "/static/", "/static", "//etc/passwd",
          "/static/app.css/../../web_app.cpp", "/static/app.css%00.js", "/static/APP.CSS",
          "/athletes/1/../../../etc/passwd", "/athletes/1%2f..%2f..%2fetc%2fpasswd", "/athletes/01",
          "/athletes/-1", "/athletes/99999999999999999999", "/etc/passwd", "/.git/config",
          "/api/../static/app.css", "/api/athletes/1/trials/../../.."}) {
        const HttpResponse r = http(port_, "GET", path, {cookie_});
        EXPECT_TRUE(r.status == 404 || r.status == 400) << path << ": " << r.status;
        EXPECT_EQ(r.body.find("root:"), std::string::npos) << path;
        EXPECT_EQ(r.body.find("[core]"), std::string::npos) << path;
    }
    EXPECT_EQ(http(port_, "GET", "/static/app.css").status, 200) << "its own files are served";
    const HttpResponse icon = http(port_, "GET", "/static/icon.svg");
    EXPECT_EQ(icon.status, 200);
    EXPECT_TRUE(icon.body.starts_with("<svg")) << icon.body;
}

TEST_F(Hostile, OversizedEndlessAndMalformedRequestsAreAnsweredOrDropped)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        int status; // 0: dropped without an answer is fine too
    };
    const std::string mb(1 << 20, 'a');
    const std::vector<Case> cases = {
        {"a header of a megabyte", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + mb + "\r\n\r\n", 431},
        {"a cookie of a megabyte", "GET / HTTP/1.1\r\nCookie: tensa42_session=" + mb + "\r\n\r\n",
         431},
        {"an address of a megabyte", "GET /?q=" + mb + " HTTP/1.1\r\n\r\n", 414},
        {"a body of a megabyte",
         "POST /login HTTP/1.1\r\nContent-Length: " + std::to_string(mb.size()) +
             "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + mb,
         413},
        {"a length beyond any int",
         "POST /login HTTP/1.1\r\nContent-Length: 99999999999999\r\n\r\n", 413},
        {"a body in chunks",
         "POST /login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 501},
        {"another method", "PUT /api/athletes HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405},
        {"a CONNECT", "CONNECT 127.0.0.1:22 HTTP/1.1\r\n\r\n", 405},
        {"a WebSocket upgrade",
         "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
         "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         400},
        {"two requests at once", "GET /login HTTP/1.1\r\n\r\nGET /login HTTP/1.1\r\n\r\n", 400},
        {"binary noise",
         std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + "\r\n\r\n", 400},
        {"a NUL in the request line", std::string("GET /\0 HTTP/1.1\r\n\r\n", 19), 400},
        {"HTTP/0.9", "GET /\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResponse r = parseResponse(rawExchange(port_, c.bytes));
        if (r.status != 0) {
            EXPECT_EQ(r.status, c.status);
        }
        EXPECT_EQ(http(port_, "GET", "/login").status, 200) << "still serving";
    }
}

// A GET may carry a body: it is read and ignored, the request answered, and the connection
// goes on with the next request; whether the body comes with the head or after it.
TEST_F(Hostile, AGetWithABodyIsAnswered)
{
    const std::string head = "GET /login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                             "\r\nContent-Length: 5\r\n\r\n";
    const std::string next =
        "GET /static/app.css HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
        "\r\nConnection: close\r\n\r\n";
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "the body after the head" : "head and body together");
        const int fd = connectTo(port_);
        ASSERT_GE(fd, 0);
        if (apart) {
            ASSERT_TRUE(sendAll(fd, head));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ASSERT_TRUE(sendAll(fd, "hello"));
        } else {
            ASSERT_TRUE(sendAll(fd, head + "hello"));
        }
        std::string answer;
        char buffer[65536];
        while (answer.find("</html>") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 60'000) <= 0)
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<size_t>(n));
        }
        EXPECT_EQ(parseResponse(answer).status, 200);
        ASSERT_TRUE(sendAll(fd, next));
        EXPECT_EQ(parseResponse(readUntilClosed(fd)).status, 200) << "the connection goes on";
        ::close(fd);
    }
}

TEST_F(Hostile, ClientsThatNeverFinishAreDropped)
{
    // A head that never ends, a body that never comes, and a connection that says nothing:
    // each is closed by the server after its deadline (two seconds here); waiting for that has
    // a generous limit of its own.
    for (const std::string& start :
         {std::string("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: "),
          std::string("POST /login HTTP/1.1\r\nContent-Length: 100\r\n\r\nuser=a"),
          std::string()}) {
        const int fd = connectTo(port_);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(start.empty() || sendAll(fd, start));
        EXPECT_TRUE(waitForClose(fd, 120)) << "not closed: " << start;
        ::close(fd);
    }
    EXPECT_EQ(http(port_, "GET", "/login").status, 200);
}

TEST_F(Hostile, BrokenCookiesAreNoSession)
{
    for (const std::string& cookie :
         {std::string("Cookie: tensa42_session="), std::string("Cookie: tensa42_session"),
          std::string("Cookie: =; ;;; ="),
          std::string("Cookie: tensa42_session=") + std::string(43, '%'),
          std::string("Cookie: tensa42_session=") + std::string(43, 'A'),
          std::string("Cookie: tensa42_session=' OR '1'='1"),
          std::string("Cookie: tensa42_session=\xff\xfe\xfd"),
          std::string("Cookie: other=1; tensa42_session=") + std::string(44, 'a')}) {
        EXPECT_EQ(http(port_, "GET", "/api/athletes", {cookie}).status, 401) << cookie;
        EXPECT_EQ(http(port_, "GET", "/", {cookie}).status, 303) << cookie;
    }
    // The real one still works, also among others.
    EXPECT_EQ(http(port_, "GET", "/api/athletes", {cookie_ + "; theme=dark"}).status, 200);
}

// Each wrong password makes the next try wait longer, so within a few tries one is refused
// (how long exactly is the throttle's own test, with a clock of its own).
TEST_F(Hostile, LoginGuessingIsSlowedDownAndThenRefused)
{
    int refused = 0;
    for (int i = 0; i < 12 && refused == 0; ++i) {
        const HttpResponse r = logIn(port_, "coach", "guess-" + std::to_string(i));
        if (r.status == 429) {
            ++refused;
            EXPECT_FALSE(r.header("retry-after").empty());
        } else {
            EXPECT_EQ(r.status, 200);
            EXPECT_TRUE(r.header("set-cookie").empty());
        }
    }
    EXPECT_EQ(refused, 1) << "guessing went on unhindered";
}

// Guesses of "coach" from one address, then from a dozen at once: each time the owner's right
// password from an address of its own logs in at the first try.
TEST_F(Hostile, NoGuessingOfANameKeepsItsOwnerOut)
{
    int held = 0;
    for (int i = 0; i < 20; ++i) {
        const HttpResponse r = logIn(port_, "coach", "guess-" + std::to_string(i), "127.0.0.2");
        ASSERT_TRUE(r.status == 200 || r.status == 429) << r.status;
        EXPECT_TRUE(r.header("set-cookie").empty());
        held += r.status == 429 ? 1 : 0;
    }
    EXPECT_GT(held, 0) << "the guessing address was not held back";
    EXPECT_FALSE(sessionCookie(logIn(port_, "coach", kCoachPassword, "127.0.0.3")).empty());

    std::vector<std::thread> guessers;
    std::vector<std::string> addresses;
    for (int i = 0; i < 12; ++i)
        addresses.push_back("127.0.1." + std::to_string(10 + i));
    for (const std::string& from : addresses)
        guessers.emplace_back([&, from] {
            const HttpResponse r = logIn(port_, "coach", "guess-" + from, from.c_str());
            EXPECT_EQ(r.status, 200) << "a guess from a fresh address is checked";
        });
    for (std::thread& g : guessers)
        g.join();
    EXPECT_FALSE(sessionCookie(logIn(port_, "coach", kCoachPassword, "127.0.0.4")).empty());
}

TEST_F(Hostile, TwelveLoginsAtTheSameMomentAllLogIn)
{
    constexpr int kLogins = 12;
    std::vector<HttpResponse> answers(kLogins);
    std::atomic<int> ready{0};
    std::vector<std::thread> squad;
    for (int i = 0; i < kLogins; ++i)
        squad.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kLogins)
                std::this_thread::yield();
            answers[static_cast<size_t>(i)] = logIn(port_, "coach", kCoachPassword);
        });
    for (std::thread& t : squad)
        t.join();
    for (int i = 0; i < kLogins; ++i)
        EXPECT_EQ(answers[static_cast<size_t>(i)].status, 303)
            << i << ": " << answers[static_cast<size_t>(i)].body;
}

// Made-up names from four loopback addresses, sent as fast as they are answered, a bounded
// number of them: the coach's logins meanwhile each log in at the first try.
TEST_F(Hostile, ASprayOfMadeUpNamesDoesNotKeepARealLoginOut)
{
    std::atomic<bool> spraying{true};
    std::atomic<int> sprayed{0};
    std::vector<std::thread> sprayers;
    for (int a = 2; a <= 5; ++a)
        for (int k = 0; k < 3; ++k)
            sprayers.emplace_back([&, a, k] {
                const std::string from = "127.0.0." + std::to_string(a);
                for (int i = 0; i < 60 && spraying.load(); ++i) {
                    (void)logIn(port_, "made-up-" + std::to_string(k) + "-" + std::to_string(i),
                                "guess", from.c_str());
                    ++sprayed;
                }
            });
    while (sprayed.load() < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int loggedIn = 0;
    for (int i = 0; i < 5; ++i) {
        const HttpResponse r = logIn(port_, "coach", kCoachPassword);
        EXPECT_EQ(r.status, 303) << i << ": " << r.body;
        loggedIn += sessionCookie(r).empty() ? 0 : 1;
    }
    spraying = false;
    for (std::thread& t : sprayers)
        t.join();
    EXPECT_EQ(loggedIn, 5);
}

TEST_F(Hostile, AThousandRequestsAtOnce)
{
    constexpr int kClients = 1000;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < kClients + 64) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, kClients + 64);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // Connect all, then send every request, then read every answer: a bounded loop of this
    // process, against the loopback only.
    std::vector<int> fds;
    for (int i = 0; i < kClients; ++i) {
        const int fd = connectTo(port_);
        if (fd >= 0)
            fds.push_back(fd);
    }
    ASSERT_EQ(fds.size(), static_cast<size_t>(kClients));
    for (size_t i = 0; i < fds.size(); ++i) {
        const std::string path = i % 3 == 0 ? "/api/board" : i % 3 == 1 ? "/static/app.css" : "/";
        ASSERT_TRUE(sendAll(fds[i], "GET " + path +
                                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                        "\r\n" + cookie_ + "\r\nConnection: close\r\n\r\n"));
    }
    std::map<int, int> statuses;
    std::vector<std::string> answers(fds.size());
    size_t open = fds.size();
    std::vector<bool> done(fds.size(), false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> polls;
        std::vector<size_t> index;
        for (size_t i = 0; i < fds.size(); ++i)
            if (!done[i]) {
                polls.push_back({fds[i], POLLIN, 0});
                index.push_back(i);
            }
        if (::poll(polls.data(), polls.size(), 1000) < 0)
            break;
        for (size_t k = 0; k < polls.size(); ++k) {
            if (polls[k].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(polls[k].fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                answers[index[k]].append(buffer, static_cast<size_t>(n));
            } else {
                done[index[k]] = true;
                --open;
            }
        }
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        ::close(fds[i]);
        ++statuses[parseResponse(answers[i]).status];
    }
    EXPECT_EQ(open, 0u) << "answers still missing";
    EXPECT_EQ(statuses[200], kClients)
        << "200: " << statuses[200] << ", no answer: " << statuses[0];
}

} // namespace
