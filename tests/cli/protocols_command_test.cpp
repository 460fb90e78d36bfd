// tensa42-cli protocols: the built-in protocols listed, a user's protocols and batteries added,
// kept in the home, exported and imported elsewhere, and the refusals that keep them usable.

#include "run_cli.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Starts with a blank so that it can be appended to any arguments. Each test passes a fresh
// folder, which keeps a user's own protocols out of the results and one test's additions out of
// the next.
std::string home(const TempDir& dir)
{
    return " --home '" + dir.path().string() + "'";
}

// A file that cannot be opened gives an empty string and no failure, so a test that needs the file
// to exist has to show that in another way.
std::string read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ProtocolsCommand, ListsTheBuiltInProtocolsAndBatteries)
{
    TempDir dir;
    const CliOutput list = runCli("protocols" + home(dir));
    ASSERT_EQ(list.status, 0) << list.out;
    EXPECT_NE(list.out.find("Countermovement jump (cmj, built in): starts on the plate, weighed "
                            "standing still; ends 1.5 s after the landing once still; at most 10 "
                            "s\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("Jumps and pull (built in): cmj x2, drop-40 x1, pull x1\n"),
              std::string::npos)
        << list.out;
    const CliOutput csv = runCli("protocols --format csv" + home(dir));
    ASSERT_EQ(csv.status, 0);
    // Cuts at the first \r\n and compares the whole header, so a column that is added, renamed or
    // moved fails here.
    EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")),
              "kind,key,name,test,box_height_m,start,end,start_force_n,after_s,duration_s,"
              "repetitions,safety_limit_s,built_in,items");
    // The \r\n on both sides ties the match to one complete record. The comma just before the last
    // one leaves the items cell empty, since a protocol, unlike a battery, has no items.
    EXPECT_NE(csv.out.find("\r\nprotocol,drop-40,Drop jump 40 cm,drop,0.4,from-box,movement,20,"
                           "1.5,5,5,10,yes,\r\n"),
              std::string::npos)
        << csv.out;
    // Nothing is written by a list.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tensa42-protocols.json"));
}

TEST(ProtocolsCommand, AUsersProtocolAndBatteryAreKeptExportedAndImportedElsewhere)
{
    // Two homes: protocols are made in the first and imported into the second.
    TempDir dir, other;
    const CliOutput added = runCli("protocols add drop-60 --name 'Drop jump 60 cm' --test drop "
                                   "--box-height 0.6" +
                                   home(dir));
    ASSERT_EQ(added.status, 0) << added.out;
    // The height is given in metres and told in centimetres, 0.6 as 60. Start and end were not
    // given, so the sentence also pins what a drop jump gets by default.
    EXPECT_EQ(added.out, "protocol drop-60: from a 60 cm box onto the empty plate, starts at the "
                         "contact; ends 1.5 s after the landing once still; at most 10 s\n");
    // Needs drop-60 from the step before, as a battery may name only protocols that exist. Each
    // item is KEY:TRIALS, so cmj:2 is listed as cmj x2.
    ASSERT_EQ(
        runCli("protocols battery reactive --name Reactive cmj:2 drop-60:3" + home(dir)).status, 0);
    const CliOutput list = runCli("protocols" + home(dir));
    EXPECT_NE(list.out.find("Drop jump 60 cm (drop): from a 60 cm box"), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("Reactive: cmj x2, drop-60 x3\n"), std::string::npos);

    // The battery holds on to its protocol.
    const CliOutput refused = runCli("protocols remove drop-60" + home(dir));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find("the battery 'Reactive' uses 'drop-60'"), std::string::npos)
        << refused.out;

    const std::string exported = dir.file("club.json");
    ASSERT_EQ(runCli("protocols export -o '" + exported + "'" + home(dir)).status, 0);
    // The export is the home's own file byte for byte, so the two formats cannot drift apart
    // unnoticed.
    EXPECT_EQ(read(exported), read(dir.file("tensa42-protocols.json")));
    // Searches for the key entry and not for the bare word, because the battery in this file
    // refers to cmj as well.
    EXPECT_EQ(read(exported).find("\"key\": \"cmj\""), std::string::npos)
        << "no built-in one is written";
    const CliOutput imported = runCli("protocols import '" + exported + "'" + home(other));
    ASSERT_EQ(imported.status, 0) << imported.out;
    EXPECT_EQ(imported.out, "1 protocol and 1 battery kept\n");
    // Comparing the JSON lists of both homes covers every listed field at once, built-in entries
    // included.
    EXPECT_EQ(runCli("protocols --format json" + home(other)).out,
              runCli("protocols --format json" + home(dir)).out);

    // The battery has to go first: while it uses drop-60, removing the protocol is refused as
    // above.
    ASSERT_EQ(runCli("protocols remove-battery reactive" + home(dir)).status, 0);
    ASSERT_EQ(runCli("protocols remove drop-60" + home(dir)).status, 0);
    EXPECT_EQ(runCli("protocols" + home(dir)).out.find("drop-60"), std::string::npos);
}

// Each case must fail with status 2 and a message that names the cause. The key x can be used
// again and again because no refused protocol is stored, which the check after the loop confirms
// for the file as a whole.
TEST(ProtocolsCommand, RefusesWhatCouldNotBeUsed)
{
    TempDir dir;
    const struct
    {
        const char* args;
        const char* says;
    } cases[] = {
        {"add cmj --name Mine --test cmj", "'cmj' is a built-in protocol: give yours another key"},
        {"add x --name X --test jump", "--test must be cmj, sj, drop, hops, isometric or force"},
        {"add x --name X --test drop --box-height 3", "the box height must be 0.05 to 1.5 m"},
        {"add x --name X --test cmj --safety-limit 90", "the safety limit must be 1 to 60 s"},
        {"add x --name X --test cmj --start from-box", "only a drop jump starts from a box"},
        {"add 'Big Jump' --name X --test cmj", "the key 'Big Jump' is not one"},
        {"battery b --name B nothing:2", "there is no protocol 'nothing'"},
        {"battery b --name B cmj:x", "give PROTOCOL:TRIALS, not 'cmj:x'"},
        {"remove pull", "'pull' is a built-in protocol and stays"},
        {"frobnicate", "unknown action 'frobnicate'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliOutput r = runCli(std::string("protocols ") + c.args + home(dir));
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // Has to stand before the next step, which writes this very file by hand.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tensa42-protocols.json"));

    // A file with a broken entry: the rest is used, the broken one named.
    std::ofstream(dir.file("tensa42-protocols.json"))
        << R"({"protocols": [{"key": "ok", "name": "Ok", "test": "sj", "start": "on-plate",
                              "end": "movement"},
                             {"key": "bad", "name": "Bad", "test": "drop", "start": "on-plate",
                              "end": "movement", "box_height_m": 0.3}],
              "batteries": []})";
    // The stream above is a temporary and closes at the end of its statement, so the JSON is
    // complete on disk when the command reads it. The entry bad is a drop jump with the start
    // on-plate, a combination that is refused when adding too.
    const CliOutput list = runCli("protocols" + home(dir));
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("left out: protocol 'bad': a drop jump starts from a box"),
              std::string::npos)
        << list.out;
    // Matches the key in small letters between blanks; the name Ok would not match, and neither
    // would a longer key that starts with ok.
    EXPECT_NE(list.out.find("  ok "), std::string::npos);
}
