// Two homes on one database, as two laptops on a club's server: each rebuild replaces only what
// its own station added, whatever the paths look like, unless everything is asked for.

#include "cli/run_cli.h"
#include "store/recording_sidecar.h"
#include "store_fixtures.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;

// A home whose DATA holds three jumps of one athlete, in the same folders and under the same
// names as every other such home's (the paths are relative to each DATA).
struct Laptop
{
    Laptop(const QString& url, const std::string& root, const char* athlete, uint64_t seed)
        : home(homeFor(url, root))
    {
        const std::string data = home.dataDirectory.toStdString();
        fs::create_directories(data + "/week1");
        for (int i = 0; i < 3; ++i) {
            SimulatedTest sim = simulatedJump(0.28 + 0.01 * i, 70.0, seed + i);
            saveSimulated(data + "/week1/jump" + std::to_string(i) + ".v42",
                          subjectNamed(athlete, Sex::Female), sim,
                          SquadFolder::kFirstDay + static_cast<int32_t>(seed) * 1000 + i);
        }
        service = std::make_unique<StoreService>(home);
        EXPECT_TRUE(service->open(StoreService::Access::Create)) << service->error().toStdString();
    }

    std::vector<TrialRecord> trialsOf(const char* athlete)
    {
        TrialFilter filter;
        filter.athleteId = service->findAthlete(QString::fromUtf8(athlete)).id;
        return filter.athleteId != 0 ? service->trials(filter) : std::vector<TrialRecord>();
    }

    ProgramHome home;
    std::unique_ptr<StoreService> service;
};

class Stations : public testing::TestWithParam<Backend>
{
  protected:
    ScratchDatabase db{GetParam()};
    TempDir work{"tensa42-stations"};
};

INSTANTIATE_TEST_SUITE_P(Backends, Stations, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

TEST_P(Stations, ARebuildOfOneLaptopsFolderLeavesTheOtherLaptopsTrials)
{
    Laptop a(db.url(), work.file("a"), "Ada Berg", 100);
    Laptop b(db.url(), work.file("b"), "Bea Lund", 200);
    ASSERT_NE(a.service->home().stationId, b.service->home().stationId);
    EXPECT_EQ(a.service->importFolders({a.home.dataDirectory}).added, 3);
    EXPECT_EQ(b.service->sync().added, 3);
    const auto bBefore = b.trialsOf("Bea Lund");
    ASSERT_EQ(bBefore.size(), 3u);
    EXPECT_EQ(bBefore[0].filePath, QStringLiteral("week1/jump0.v42")) << "the same paths as A's";
    ASSERT_TRUE(b.service->excludeTrial(bBefore[1].id, QStringLiteral("wrong shoes")));

    fs::remove(a.home.dataDirectory.toStdString() + "/week1/jump2.v42");
    const ImportSummary rebuilt = a.service->rebuild({a.home.dataDirectory}, RebuildScope::Folders);
    ASSERT_TRUE(rebuilt.failure.isEmpty()) << rebuilt.failure.toStdString();
    EXPECT_EQ(rebuilt.rebuilt, 2);
    EXPECT_EQ(rebuilt.removed, 1);
    EXPECT_EQ(a.trialsOf("Ada Berg").size(), 2u);
    const auto bAfter = b.trialsOf("Bea Lund");
    ASSERT_EQ(bAfter.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(bAfter[i].id, bBefore[i].id);
    EXPECT_TRUE(bAfter[1].excluded);

    // Each station is named with its machine and home.
    const auto stations = a.service->stations();
    ASSERT_EQ(stations.size(), 2u);
    for (const StationRecord& s : stations) {
        EXPECT_FALSE(s.host.isEmpty());
        EXPECT_EQ(s.trialCount, s.id == a.service->home().stationId ? 2 : 3);
    }

    // Everything, when asked for: B's trials go, B's decisions stay for when they come back.
    const ImportSummary all = a.service->rebuild({a.home.dataDirectory}, RebuildScope::Everything);
    EXPECT_EQ(all.removed, 3) << all.failure.toStdString();
    EXPECT_TRUE(b.trialsOf("Bea Lund").empty());
    EXPECT_EQ(b.service->sync().added, 3);
    const auto bBack = b.trialsOf("Bea Lund");
    ASSERT_EQ(bBack.size(), 3u);
    EXPECT_TRUE(bBack[1].excluded);
    EXPECT_EQ(bBack[1].excludeReason, QStringLiteral("wrong shoes"));
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> filesBelow(const QString& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder.toStdString()))
        if (e.is_regular_file())
            out[e.path().string()] = readFileBytes(e.path().string());
    return out;
}

TEST_P(Stations, ADecisionOnAnotherStationsTrialTouchesNoFileHereAndReachesThatStationsSidecar)
{
    Laptop a(db.url(), work.file("a"), "Ada Berg", 300);
    Laptop b(db.url(), work.file("b"), "Bea Lund", 400);
    ASSERT_EQ(a.service->sync().added, 3);
    ASSERT_EQ(b.service->sync().added, 3);
    const auto bTrials = b.trialsOf("Bea Lund");
    ASSERT_EQ(bTrials.size(), 3u);
    const auto aFiles = filesBelow(a.home.dataDirectory);
    auto onA = [&](const std::string& arguments) {
        return runCli("db " + arguments + " --home " + shellQuoted(a.home.directory.toStdString()) +
                      " --database " + shellQuoted(db.url().toStdString()));
    };
    // B's second jump, at A's path week1/jump1.v42 too, decided about on A.
    const std::string trial = std::to_string(bTrials[1].id);
    const CliOutput assigned = onA("assign " + trial + " 'Ada Berg'");
    EXPECT_EQ(assigned.status, 0) << assigned.out;
    const CliOutput excluded = onA("exclude " + trial + " --reason 'wrong shoes'");
    EXPECT_EQ(excluded.status, 0) << excluded.out;
    const CliOutput typed = onA("set-test " + trial + " sj");
    EXPECT_EQ(typed.status, 0) << typed.out;
    EXPECT_NE(typed.out.find("at its next sync"), std::string::npos) << typed.out;
    const CliOutput reanalysed = onA("reanalyse");
    EXPECT_EQ(reanalysed.status, 0) << reanalysed.out;
    EXPECT_EQ(filesBelow(a.home.dataDirectory), aFiles) << "no file of A was written";

    // B's next sync analyses its file as the type decided and writes every decision beside it.
    const ImportSummary synced = b.service->sync();
    ASSERT_TRUE(synced.failure.isEmpty()) << synced.failure.toStdString();
    const auto moved = b.service->trial(bTrials[1].id);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->testType, TestType::Squat);
    EXPECT_EQ(moved->athleteName, QStringLiteral("Ada Berg"));
    const auto sidecar = readRecordingSidecar(
        b.home.dataDirectory + QStringLiteral("/week1/jump1.v42"), moved->contentHash);
    ASSERT_TRUE(sidecar);
    EXPECT_EQ(sidecar->testType, TestType::Squat);
    EXPECT_EQ(sidecar->athleteName, QStringLiteral("Ada Berg"));
    EXPECT_EQ(sidecar->excluded, true);
    EXPECT_EQ(sidecar->excludeReason, QStringLiteral("wrong shoes"));
    EXPECT_EQ(filesBelow(a.home.dataDirectory), aFiles);
}

} // namespace
