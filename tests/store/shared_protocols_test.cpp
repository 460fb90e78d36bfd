// A team server's protocols: what one station keeps, every station of the team gets; while the
// server is away a station keeps working with its home's copy.

#include "cli/run_cli.h"
#include "store_fixtures.h"

namespace {

} // namespace

TEST(SharedProtocols, WhatOneStationKeepsEveryStationOfTheServerGets)
{
    ScratchDatabase server(Backend::Postgres);
    TempDir laptopA("tensa42-station-a"), laptopB("tensa42-station-b");
    const std::string url = "TENSA42_DATABASE=" + shellQuoted(server.url().toStdString()) + " ";
    auto protocols = [&](const TempDir& home, const std::string& rest) {
        return runShell(url + shellQuoted(cliPath()) + " protocols " + rest + " --home " +
                        shellQuoted(home.path().string()));
    };
    const CliOutput added =
        protocols(laptopA, "add drop-60 --name 'Drop jump 60 cm' --test drop --box-height 0.6");
    ASSERT_EQ(added.status, 0) << added.out;
    const CliOutput battery = protocols(laptopA, "battery u18 --name 'U18 day' cmj:2 drop-60:1");
    ASSERT_EQ(battery.status, 0) << battery.out;

    // The other laptop has never seen them.
    const CliOutput listed = protocols(laptopB, "list --format csv");
    ASSERT_EQ(listed.status, 0) << listed.out;
    EXPECT_NE(listed.out.find("protocol,drop-60,Drop jump 60 cm,drop,0.6,"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("battery,u18,U18 day,"), std::string::npos) << listed.out;
    // ... and keeps a copy in its home.
    EXPECT_TRUE(std::filesystem::exists(laptopB.path() / "tensa42-protocols.json"));

    // Its removal reaches the first laptop too.
    ASSERT_EQ(protocols(laptopB, "remove-battery u18").status, 0);
    EXPECT_EQ(protocols(laptopA, "list --format csv").out.find("battery,u18,"), std::string::npos);

    // Without the server, the home's copy serves and the command says so.
    const std::string away = "TENSA42_DATABASE='postgresql://nobody@/nowhere?host=/nonexistent' ";
    const CliOutput offline =
        runShell(away + shellQuoted(cliPath()) + " protocols list --format csv --home " +
                 shellQuoted(laptopB.path().string()));
    EXPECT_EQ(offline.status, 0) << offline.out;
    EXPECT_NE(offline.out.find("this home's copy is used"), std::string::npos) << offline.out;
    EXPECT_NE(offline.out.find("protocol,drop-60,"), std::string::npos) << offline.out;
}
