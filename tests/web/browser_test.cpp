// The web view in a real headless chromium (tests/web/browser_check.py drives it through
// chromedriver): log in, the team page, an athlete's trend as SVG with its points, the day's
// board counting a trial that "tensa42-cli acquire" adds from another process, log out. With
// TENSA42_WEB_SCREENSHOTS=DIR it also leaves phone- and television-sized screenshots there.

#include "web_fixtures.h"

#include <cstdlib>

namespace {

class Browser : public testing::TestWithParam<Backend>
{
};

INSTANTIATE_TEST_SUITE_P(Backends, Browser, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

TEST_P(Browser, LogInSeeTheTeamAndAnAthleteWatchTheBoardAndLogOut)
{
    for (const char* tool : {"/usr/bin/chromium", "/usr/bin/chromedriver"})
        ASSERT_EQ(::access(tool, X_OK), 0)
            << tool << " is missing: bash scripts/setup.sh installs it";
    ASSERT_EQ(runShell("/usr/bin/python3 -c 'import selenium'").status, 0)
        << "python3-selenium is missing: bash scripts/setup.sh installs it";

    WebSquad squad(GetParam());
    squad.fill();
    ASSERT_FALSE(HasFatalFailure());
    ServerProcess server;
    ASSERT_TRUE(server.start(squad.where()));

    // Another station's trial: a jump from the simulated plate, saved and added by acquire.
    const std::string raw = squad.home.file("station.raw");
    const std::string addTrial =
        shellQuoted(plateSimPath()) + " --seed 5 -o " + shellQuoted(raw) +
        " 'stand 80 kg 2 s, countermovement jump 0.35 m, stand 1 s' && " + shellQuoted(cliPath()) +
        " acquire --mode fill --limit 5000 --kind power --body-mass 80 --offset 103 --gain 1.25"
        " --name 'Ben Ott' -i " +
        shellQuoted(raw) + " -o " + shellQuoted(squad.home.file("station.v42")) + squad.whereText();
    std::string command =
        "/usr/bin/python3 -B " +
        shellQuoted(std::string(TENSA42_SOURCE_DIR) + "/tests/web/browser_check.py") +
        " http://127.0.0.1:" + std::to_string(server.port()) + " coach " +
        shellQuoted(kCoachPassword) + " --hostile " + shellQuoted(kHostileName) + " --add-trial " +
        shellQuoted(addTrial);
    if (const char* folder = std::getenv("TENSA42_WEB_SCREENSHOTS"); folder && *folder)
        command += " --screenshots " + shellQuoted(folder);
    const CliOutput r = runShell(command);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(server.stop(), 0) << "the server did not stop cleanly";
}

// At a phone's size the columns that matter are in view and the rest behind a tap; at a
// television's the board of 40 athletes shows them all (side by side, or pages that turn); the
// login leads back to the page first asked for, and works over IPv6. TENSA42_WEB_SCREENSHOTS
// leaves the pictures of each.
TEST(BrowserLayout, APhoneATelevisionAndIpv6)
{
    for (const char* tool : {"/usr/bin/chromium", "/usr/bin/chromedriver"})
        ASSERT_EQ(::access(tool, X_OK), 0)
            << tool << " is missing: bash scripts/setup.sh installs it";
    constexpr int kAthletes = 40;
    WebSquad squad(Backend::Sqlite);
    squad.fill();
    ASSERT_FALSE(HasFatalFailure());
    fillBigSquad(squad, kAthletes);
    ASSERT_FALSE(HasFatalFailure());
    ServerProcess server;
    ASSERT_TRUE(server.start(squad.where()));
    ServerProcess ipv6;
    ASSERT_TRUE(ipv6.start(squad.where(), "[::1]:0")) << "no IPv6 loopback here";
    std::string command =
        "/usr/bin/python3 -B " +
        shellQuoted(std::string(TENSA42_SOURCE_DIR) + "/tests/web/browser_layout.py") +
        " http://127.0.0.1:" + std::to_string(server.port()) +
        " 'http://[::1]:" + std::to_string(ipv6.port()) + "' coach " + shellQuoted(kCoachPassword) +
        " --athletes " + std::to_string(kAthletes);
    if (const char* folder = std::getenv("TENSA42_WEB_SCREENSHOTS"); folder && *folder)
        command += " --screenshots " + shellQuoted(folder);
    const CliOutput r = runShell(command);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(server.stop(), 0) << "the server did not stop cleanly";
    EXPECT_EQ(ipv6.stop(), 0) << "the server did not stop cleanly";
}

} // namespace
