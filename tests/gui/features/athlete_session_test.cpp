// The athlete of a session is fixed by id: another athlete's trial opened meanwhile is only
// looked at, a new name in Subject Info ends the session, a name outside Windows-1252 stays
// exact in the database while the file gets its nearest spelling, and folder names hold nothing
// a folder may not.

#include "core/datafiles/cp1252.h"
#include "core/datafiles/data_file.h"
#include "gui/features/athlete_session.h"
#include "gui/features/file_commands.h"
#include "plate_bench.h"
#include "store/program_home.h"
#include "store/store_fixtures.h"
#include "store/store_service.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int32_t kMonday = 1773043200; // 2026-03-09 08:00 UTC

struct Squad : Bench
{
    int64_t tom = 0;
    int64_t mia = 0;
    int64_t lucja = 0;
    std::string miasTrial;
    AthleteSession* session = nullptr;

    Squad()
    {
        ProgramHome home;
        QString error;
        EXPECT_TRUE(resolveProgramHome(paths.programDirectory, QString(), home, error));
        StoreService service(home);
        EXPECT_TRUE(service.open(StoreService::Access::Create)) << service.error().toStdString();
        for (auto [id, name] : {std::pair{&tom, "Tom Ek"}, std::pair{&mia, "Mia Roth"},
                                std::pair{&lucja, "\u0141ucja \u017bak"}}) {
            AthleteRecord a;
            a.name = QString::fromUtf8(name);
            *id = service.createAthlete(a).value_or(0);
        }
        // One of Mia's trials, in her folder and the database.
        std::filesystem::create_directories(home.dataDirectory.toStdString() + "/Mia Roth");
        miasTrial = home.dataDirectory.toStdString() + "/Mia Roth/2026-03-02_jump.v42";
        SimulatedTest sim = simulatedJump(0.40, 58.0, 5);
        saveSimulated(miasTrial, subjectNamed("Mia Roth", Sex::Female), sim, kMonday - 7 * 86400);
        EXPECT_EQ(service.addRecording(QString::fromStdString(miasTrial)).state,
                  SavedRecording::State::Added);
        session = frame.view()->feature<AthleteSession>();
    }

    AthleteRecord record(int64_t id, const char* name)
    {
        AthleteRecord a;
        a.id = id;
        a.name = QString::fromUtf8(name);
        return a;
    }
    void startFor(int64_t id, const char* name)
    {
        const AthleteRecord a = record(id, name);
        session->startSession(subjectOfAthlete(a), id, a.name);
    }
    // A test that has just ended, as after Power exer: present and unsaved, and the recording
    // says so.
    void completeATest(int32_t startTime)
    {
        SimulatedTest sim = simulatedJump(0.30, 80.0, static_cast<uint64_t>(startTime));
        state->test = *sim.test;
        state->test.startTime = startTime;
        state->test.saved = false;
        state->test.dataPresent = true;
        state->test.idle = true;
        emit frame.view()->recording().finished(RecordingOwner::Measurement,
                                                RecordingEnd::Completed);
    }
    std::vector<TrialRecord> trialsOf(int64_t athleteId)
    {
        ProgramHome home;
        QString error;
        EXPECT_TRUE(resolveProgramHome(paths.programDirectory, QString(), home, error));
        StoreService service(home);
        EXPECT_TRUE(service.open(StoreService::Access::Read));
        TrialFilter filter;
        filter.athleteId = athleteId;
        return service.trials(filter);
    }
};

} // namespace

TEST(AthleteSession, AnotherAthletesTrialOpenedDuringTheSessionIsOnlyLookedAt)
{
    Squad s;
    s.startFor(s.tom, "Tom Ek");
    MessageBoxAnswerer ok;
    ASSERT_TRUE(
        s.frame.view()->feature<FileCommands>()->openFile(QString::fromStdString(s.miasTrial)));
    EXPECT_EQ(s.state->subject.name, "Mia Roth");
    // The program says what it will do.
    ASSERT_TRUE(waitFor([&] { return !ok.texts.isEmpty(); }));
    EXPECT_TRUE(ok.texts[0].startsWith(QStringLiteral("This is a trial of Mia Roth. The session "
                                                      "for Tom Ek goes on: the next tests are "
                                                      "saved under Tom Ek.")))
        << ok.texts[0].toStdString();

    // Tom jumps: the test is his, by id, whatever subject the window showed last.
    s.completeATest(kMonday);
    ASSERT_TRUE(waitFor([&] { return s.state->test.saved; }));
    ASSERT_EQ(s.session->sessionFiles().size(), 1);
    const QString file = s.session->sessionFiles().front();
    EXPECT_TRUE(file.contains(QStringLiteral("/Tom Ek/"))) << file.toStdString();
    SubjectInfo subject;
    auto test = std::make_unique<TestRecord>();
    ASSERT_TRUE(loadTestFile(file.toStdString(), TestKind::Power, subject, *test).ok);
    EXPECT_EQ(subject.name, "Tom Ek");
    // Filed in the background.
    EXPECT_TRUE(waitFor([&] { return s.trialsOf(s.tom).size() == 1u; }));
    EXPECT_EQ(s.trialsOf(s.mia).size(), 1u); // still only her own
    // The title shows the file the session saved, not "Untitled".
    EXPECT_TRUE(windowCaption(s.paths, s.state->test).startsWith(QFileInfo(file).fileName()))
        << windowCaption(s.paths, s.state->test).toStdString();
    EXPECT_EQ(ok.texts.size(), 1); // told once
}

TEST(AthleteSession, ANewNameInSubjectInfoEndsTheSessionAndSaysSo)
{
    Squad s;
    s.startFor(s.tom, "Tom Ek");
    auto* status = s.frame.findChild<QLabel*>(QStringLiteral("sessionStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Session: Tom Ek - 0 trials"));
    MessageBoxAnswerer ok;
    whenModal([](QWidget* w) {
        type(w, ctl::subject::Name, QStringLiteral("Ana Berg"));
        button(w, kIdOk)->click();
    });
    s.frame.runCommand(cmd::SubjectInfo);
    EXPECT_FALSE(s.session->inSession());
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(s.state->subject.name, "Ana Berg");
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_TRUE(ok.texts[0].startsWith(QStringLiteral("The session for Tom Ek has ended (0 trials "
                                                      "saved). The next tests are Ana Berg's")))
        << ok.texts[0].toStdString();

    // Only the details of the same athlete: the session goes on.
    s.startFor(s.tom, "Tom Ek");
    whenModal([](QWidget* w) {
        type(w, ctl::subject::Age, QStringLiteral("31"));
        button(w, kIdOk)->click();
    });
    s.frame.runCommand(cmd::SubjectInfo);
    EXPECT_TRUE(s.session->inSession());
    EXPECT_EQ(s.state->subject.age, 31);
}

TEST(AthleteSession, ANameOutsideWindows1252StaysExactAndTheFileGetsItsNearestSpelling)
{
    Squad s;
    s.startFor(s.lucja, "\u0141ucja \u017bak");
    EXPECT_EQ(s.state->subject.name, "Lucja Zak");
    s.completeATest(kMonday + 3600);
    ASSERT_TRUE(waitFor([&] { return s.state->test.saved; }));
    const QString file = s.session->sessionFiles().value(0);
    EXPECT_TRUE(file.contains(QStringLiteral("/\u0141ucja \u017bak/"))) << file.toStdString();
    SubjectInfo subject;
    auto test = std::make_unique<TestRecord>();
    ASSERT_TRUE(loadTestFile(file.toStdString(), TestKind::Power, subject, *test).ok);
    EXPECT_EQ(subject.name, "Lucja Zak");
    ASSERT_TRUE(waitFor([&] { return s.trialsOf(s.lucja).size() == 1u; }));
    const std::vector<TrialRecord> trials = s.trialsOf(s.lucja);
    EXPECT_EQ(trials[0].athleteName, QStringLiteral("\u0141ucja \u017bak"));
}

TEST(AthleteSession, FolderNamesHoldNothingAFolderMayNot)
{
    EXPECT_EQ(athleteFolderName(QStringLiteral("Zo\u00eb: \"O'Brien\" <A|B>*?")),
              QStringLiteral("Zo\u00eb O'Brien AB"));
    EXPECT_EQ(athleteFolderName(QStringLiteral("../..")), QStringLiteral("athlete"));
    EXPECT_EQ(athleteFolderName(QStringLiteral("Tab\there\x01")), QStringLiteral("Tab here"));
    EXPECT_EQ(athleteFolderName(QStringLiteral("a/b\\c")), QStringLiteral("abc"));
    EXPECT_EQ(trialFileName(QStringLiteral("Mia: Roth?"), kMonday, TestKind::Power,
                            QStringLiteral("jump"))
                  .section(QLatin1Char('/'), 0, 0),
              QStringLiteral("Mia Roth"));
}
