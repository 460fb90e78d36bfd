// The files are the record: a database made again from a station's folder alone, into an empty
// database, gives back every decision about its trials (an exclusion with its reason, a note, a
// test type, a drop jump's box height, an assignment) and every athlete as it was (name, uid,
// sex, trial count), whatever the order of the files, also after renames and merges made on
// another station of the same database.

#include "store/file_names.h"
#include "store/recording_sidecar.h"
#include "store_fixtures.h"

#include <map>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// An athlete as the check compares them: name, sex and trials by uid.
using Squad = std::map<QString, std::tuple<QString, QString, int>>;

// The athletes of this station's trials.
Squad squadOf(StoreService& s)
{
    Squad out;
    for (const TrialRecord& t : s.trials({}))
        if (s.isThisStations(t) && t.athleteId) {
            const auto a = s.athlete(*t.athleteId);
            auto& [name, sex, trials] = out[a->uid];
            name = a->name;
            sex = a->sex;
            ++trials;
        }
    return out;
}

// One laptop's home with its DATA folder, on a database.
struct Laptop
{
    Laptop(const QString& url, const std::string& root) : home(homeFor(url, root))
    {
        fs::create_directories(home.dataDirectory.toStdString());
        service = std::make_unique<StoreService>(home);
        EXPECT_TRUE(service->open(StoreService::Access::Create)) << service->error().toStdString();
    }

    std::string file(const std::string& relative) const
    {
        return home.dataDirectory.toStdString() + "/" + relative;
    }
    // A jump of the plate model saved under the subject's name, at a start time of its own.
    void jump(const std::string& relative, const std::string& name, Sex sex, uint64_t seed)
    {
        fs::create_directories(fs::path(file(relative)).parent_path());
        SimulatedTest sim =
            simulatedJump(0.25 + 0.001 * static_cast<double>(seed % 50), 70.0, seed);
        saveSimulated(file(relative), subjectNamed(name, sex), sim,
                      SquadFolder::kFirstDay + static_cast<int32_t>(seed) * 600);
    }
    int64_t trialOf(const std::string& relative)
    {
        for (const TrialRecord& t : service->trials({}))
            if (t.filePath == QString::fromStdString(relative))
                return t.id;
        ADD_FAILURE() << "no trial of " << relative;
        return 0;
    }
    int64_t athlete(const char* name)
    {
        const Lookup found = service->findAthlete(QString::fromUtf8(name));
        EXPECT_NE(found.id, 0) << name << ": " << found.message.toStdString();
        return found.id;
    }
    // The same home on another database.
    std::unique_ptr<StoreService> on(const QString& url) const
    {
        auto other = std::make_unique<StoreService>(homeFor(url, home.directory.toStdString()));
        EXPECT_TRUE(other->open(StoreService::Access::Create)) << other->error().toStdString();
        return other;
    }

    ProgramHome home;
    std::unique_ptr<StoreService> service;
};

class FilesAreTheRecord : public testing::TestWithParam<Backend>
{
  protected:
    ScratchDatabase db{GetParam()};
    TempDir work{"tensa42-record"};
};

INSTANTIATE_TEST_SUITE_P(Backends, FilesAreTheRecord,
                         testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

TEST_P(FilesAreTheRecord, ARebuildIntoAnEmptyDatabaseBringsBackEveryDecision)
{
    Laptop a(db.url(), work.file("a"));
    // Her sex is not given; her files say male, the byte a data file always has.
    AthleteRecord ida;
    ida.name = QString::fromUtf8("Ida Łuk");
    const auto idaId = a.service->createAthlete(ida);
    ASSERT_TRUE(idaId);
    a.jump("ida/1.v42", "Ida Luk", Sex::Male, 1);
    a.jump("ida/2.v42", "Ida Luk", Sex::Male, 2);
    a.jump("ola/1.v42", "Ola Berg", Sex::Female, 3);
    a.jump("ola/2.v42", "Ola Berg", Sex::Female, 4);
    SimulatedTest press = simulatedPress(5, false);
    saveSimulated(a.file("ola/drop.t42"), subjectNamed("Ola Berg", Sex::Female), press,
                  SquadFolder::kFirstDay + 99999);
    RecordingFacts drop;
    drop.testType = TestType::Drop;
    drop.boxHeightM = 0.4;
    ASSERT_EQ(a.service->addRecording(QString::fromStdString(a.file("ola/drop.t42")), drop).state,
              SavedRecording::State::Added);
    ASSERT_EQ(a.service->sync().failure, QString());
    ASSERT_TRUE(a.service->assignTrial(a.trialOf("ida/1.v42"), *idaId));
    ASSERT_TRUE(a.service->assignTrial(a.trialOf("ida/2.v42"), *idaId));
    ASSERT_TRUE(a.service->excludeTrial(a.trialOf("ola/1.v42"), QStringLiteral("redone")));
    ASSERT_TRUE(a.service->setTrialNotes(a.trialOf("ola/2.v42"), QStringLiteral("new shoes")));
    ASSERT_TRUE(a.service->setTrialTestType(a.trialOf("ida/2.v42"), TestType::Squat));
    const Squad before = squadOf(*a.service);
    std::map<QString, TrialRecord> trials;
    for (const TrialRecord& t : a.service->trials({}))
        trials[t.filePath] = t;

    ScratchDatabase fresh(GetParam());
    const auto again = a.on(fresh.url());
    const ImportSummary s = again->rebuild({a.home.dataDirectory}, RebuildScope::Folders);
    ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
    EXPECT_EQ(s.added, 5);
    EXPECT_EQ(squadOf(*again), before);
    for (const TrialRecord& t : again->trials({})) {
        const TrialRecord& was = trials.at(t.filePath);
        SCOPED_TRACE(t.filePath.toStdString());
        EXPECT_EQ(t.uid, was.uid);
        EXPECT_EQ(t.excluded, was.excluded);
        EXPECT_EQ(t.excludeReason, was.excludeReason);
        EXPECT_EQ(t.notes, was.notes);
        EXPECT_EQ(t.testType, was.testType);
        EXPECT_EQ(t.testTypeChosen, was.testTypeChosen);
        EXPECT_EQ(t.boxHeightM, was.boxHeightM);
        EXPECT_EQ(t.athleteName, was.athleteName);
    }
    EXPECT_EQ(trials.at(QStringLiteral("ola/1.v42")).excludeReason, QStringLiteral("redone"));
    EXPECT_EQ(trials.at(QStringLiteral("ola/drop.t42")).boxHeightM, 0.4);
    const Lookup back = again->findAthlete(QString::fromUtf8("Ida Łuk"));
    ASSERT_NE(back.id, 0) << back.message.toStdString();
    EXPECT_EQ(again->athlete(back.id)->sex, QString());
}

TEST_P(FilesAreTheRecord, TheSameAthletesComeBackWhateverTheOrderAfterRenamesAndMerges)
{
    Laptop a(db.url(), work.file("a"));
    Laptop b(db.url(), work.file("b"));
    // Kim is made by name; the files that sort first do not know her uid.
    AthleteRecord kim;
    kim.name = QStringLiteral("Kim Lee");
    kim.sex = QStringLiteral("female");
    const auto kimId = a.service->createAthlete(kim);
    ASSERT_TRUE(kimId);
    a.jump("0-kim.v42", "Kim Lee", Sex::Female, 11);
    a.jump("1-kim.v42", "Kim Lee", Sex::Female, 12);
    a.jump("z-kim.v42", "Kim Lee", Sex::Female, 13);
    RecordingFacts withKim;
    withKim.athleteId = kimId;
    ASSERT_EQ(a.service->addRecording(QString::fromStdString(a.file("z-kim.v42")), withKim).state,
              SavedRecording::State::Added);
    a.jump("jan/1.v42", "Jan Nov\xE1k", Sex::Male, 14); // Windows-1252
    a.jump("jan/2.v42", "Jan Nov\xE1k", Sex::Male, 15);
    a.jump("mia/1.v42", "Mia Roth", Sex::Female, 16);
    a.jump("mia/2.v42", "Mia Rooth", Sex::Female, 17);
    a.jump("tom/1.v42", "Tom Ek", Sex::Male, 18);
    a.jump("tom/2.v42", "Tom Ek", Sex::Male, 19);
    ASSERT_EQ(a.service->sync().failure, QString());
    ASSERT_TRUE(a.service->excludeTrial(a.trialOf("tom/2.v42"), QStringLiteral("slipped")));
    // The other laptop renames and merges; it never writes a file of this one.
    b.jump("jan/1.v42", "Bo Falk", Sex::Male, 21);
    ASSERT_EQ(b.service->sync().failure, QString());
    const auto filesOfA = [&] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(a.home.dataDirectory.toStdString()))
            if (e.is_regular_file())
                out[e.path().string()] = readFileBytes(e.path().string());
        return out;
    };
    const auto aBefore = filesOfA();
    ASSERT_TRUE(
        b.service->renameAthlete(b.athlete("Jan Novák"), QString::fromUtf8("Jan Novak-Smith")));
    ASSERT_TRUE(b.service->mergeAthletes(b.athlete("Mia Roth"), b.athlete("Mia Rooth")));
    EXPECT_EQ(filesOfA(), aBefore);

    // A's next sync writes what it now takes to give these athletes back.
    ASSERT_EQ(a.service->sync().failure, QString());
    const Squad before = squadOf(*a.service);
    ASSERT_EQ(before.size(), 4u);

    ScratchDatabase fresh(GetParam());
    const auto again = a.on(fresh.url());
    const ImportSummary s = again->rebuild({a.home.dataDirectory}, RebuildScope::Folders);
    ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
    EXPECT_EQ(s.added, 9);
    EXPECT_EQ(s.unassigned, 0);
    EXPECT_EQ(squadOf(*again), before);
    EXPECT_NE(again->findAthlete(QStringLiteral("Mia Rooth")).id, 0) << "the former name finds her";
}

TEST_P(FilesAreTheRecord, ASidecarsAthleteJoinsTheOneMadeFromItsNameBefore)
{
    // No sync in between: only the files the program wrote with their facts have sidecars, and
    // those sort last.
    Laptop a(db.url(), work.file("a"));
    AthleteRecord kim;
    kim.name = QStringLiteral("Kim Lee");
    const auto kimId = a.service->createAthlete(kim);
    ASSERT_TRUE(kimId);
    a.jump("a.v42", "Kim Lee", Sex::Female, 31);
    a.jump("b.v42", "Kim Lee", Sex::Female, 32);
    a.jump("c.v42", "Kim Lee", Sex::Female, 33);
    RecordingFacts withKim;
    withKim.athleteId = kimId;
    ASSERT_EQ(a.service->addRecording(QString::fromStdString(a.file("c.v42")), withKim).state,
              SavedRecording::State::Added);
    ASSERT_FALSE(fs::exists(a.file("a.v42.json")));
    const QString uid = a.service->athlete(*kimId)->uid;

    ScratchDatabase fresh(GetParam());
    const auto again = a.on(fresh.url());
    ASSERT_TRUE(again->rebuild({a.home.dataDirectory}, RebuildScope::Folders).failure.isEmpty());
    const auto athletes = again->athletes();
    ASSERT_EQ(athletes.size(), 1u);
    EXPECT_EQ(athletes[0].uid, uid);
    EXPECT_EQ(athletes[0].trialCount, 3);
}

} // namespace
