// The testing day on the simulated plate, run from the keyboard as a coach runs it: athletes
// added with their names as spelt, a battery per athlete, each trial armed by one key and ended
// by the movement, its result at once, every trial filed with its test type and athlete; the
// drop jump's empty plate, Redo, and the unsaved test before a trial.

#include "core/datafiles/cp1252.h"
#include "core/datafiles/data_file.h"
#include "gui/features/day_board_window.h"
#include "gui/features/testing_day.h"
#include "gui/features/testing_panel.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/command_table.h"
#include "plate_bench.h"
#include "store/program_home.h"
#include "store/store_fixtures.h"
#include "store/store_service.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace {

// Typed key by key, letters outside ASCII too, as a keyboard with them types them.
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

struct Day : Bench
{
    SimulatedPlate plate{*this, 3.0};
    TestingDay* day = nullptr;
    TestingPanel* panel = nullptr;

    Day()
    {
        frame.resize(1400, 860);
        frame.show();
        QApplication::setActiveWindow(&frame);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        day = frame.view()->feature<TestingDay>();
    }

    // F6: the testing day's panel beside the view.
    void open()
    {
        QTest::keyClick(&frame, Qt::Key_F6);
        panel = day->panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(day->shown());
    }
    QListWidget* roster() { return panel->rosterList(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(roster(), k, m);
    }
    // Ctrl+N, the name typed, Return: as a coach adds a new athlete.
    void addAthlete(const QString& name)
    {
        typeNewAthlete(name);
        key(Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] {
            const AthleteRecord* a = panel->currentAthleteRecord();
            return a && a->name == name;
        })) << name.toStdString();
    }
    // The next New athlete dialog gets the name typed (and the team, when given), then Return.
    static void typeNewAthlete(const QString& name, const QString& team = {})
    {
        whenModal([name, team](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("newAthleteName"));
            ASSERT_NE(edit, nullptr);
            if (edit->text().isEmpty()) {
                edit->setFocus();
                typeText(edit, name);
            }
            if (!team.isEmpty())
                w->findChild<QLineEdit*>(QStringLiteral("newAthleteTeam"))->setText(team);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }
    bool waitForPhase(TestingDay::Phase phase, int ms = 30000)
    {
        return waitFor([&] { return day->phase() == phase; }, ms);
    }
    ProgramHome home() const
    {
        ProgramHome h;
        QString error;
        EXPECT_TRUE(resolveProgramHome(paths.programDirectory, QString(), h, error))
            << error.toStdString();
        return h;
    }
};

// Answers the message boxes that come up, one after the other, with the button whose text starts
// with each answer in turn; keeps their texts.
struct BoxAnswers : QObject
{
    explicit BoxAnswers(QStringList answers) : answers_(std::move(answers))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible() || answers_.isEmpty())
                return;
            texts << box->text();
            const QString answer = answers_.takeFirst();
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove(QLatin1Char('&')).startsWith(answer)) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button " << answer.toStdString() << " on "
                          << box->text().toStdString();
            box->reject();
        });
        timer_.start(10);
    }
    QStringList texts;

  private:
    QStringList answers_;
    QTimer timer_;
};

double metricOf(const TrialRecord& t, const char* name)
{
    for (const TrialMetric& m : t.metrics)
        if (m.name == QLatin1String(name) && m.repetition == 0)
            return m.value;
    return std::nan("");
}

// What the athlete on the simulated plate does once the trial is armed.
void perform(Day& d, const Protocol& p, double kg)
{
    if (p.start == TrialStart::FromBox) {
        Activity drop = Activity::dropJump(0.40, 200.0, 0.30);
        drop.kg = kg;
        d.plate.sim.replace(drop);
        return;
    }
    // A jump or a pull once the quiet standing is weighed.
    ASSERT_TRUE(waitFor([&] { return d.panel->statusLabel()->text().startsWith("Weighed"); }))
        << d.panel->statusLabel()->text().toStdString();
    if (p.test == TestType::Isometric)
        d.plate.sim.replace(Activity::isometricPull(2500.0, 8000.0, 3.0));
    else
        d.plate.sim.countermovementJump(0.30);
}

// The athlete of kg steps on, Space arms the next trial (a jump or a pull), she does it and its
// result is shown.
void recordTrial(Day& d, double kg)
{
    d.plate.sim.stand(kg);
    settle(250);
    d.key(Qt::Key_Space);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Recording));
    perform(d, *d.day->currentProtocol(), kg);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Result))
        << d.panel->statusLabel()->text().toStdString();
}

} // namespace

TEST(TestingDay, ABatteryForThreeAthletesRunsOnKeysAloneAndFilesEveryTrialWithItsTypeAndAthlete)
{
    Day d;
    MessageBoxAnswerer nothingToSay;
    ASSERT_NO_FATAL_FAILURE(d.open());
    const std::map<QString, double> mass = {{QStringLiteral("Mia Roth"), 58.0},
                                            {QStringLiteral("\u0141ucja \u017bak"), 64.0},
                                            {QStringLiteral("Zo\u00eb O'Brien"), 70.0}};
    for (const auto& [name, kg] : mass)
        d.addAthlete(name);
    d.key(Qt::Key_Home); // the first athlete of the roster
    // The default battery: two countermovement jumps, a drop jump from 40 cm and a pull.
    EXPECT_EQ(d.panel->batteryBox()->currentText(), QStringLiteral("Jumps and pull"));

    int keys = 0;

    for (int athlete = 0; athlete < 3; ++athlete) {
        const QString name = d.panel->currentAthleteRecord()->name;
        const double kg = mass.at(name);
        for (int trial = 0; trial < 4; ++trial) {
            const Protocol* next = d.day->nextProtocol();
            ASSERT_NE(next, nullptr);
            const Protocol protocol = *next;
            const Protocol* p = &protocol;
            // The athlete gets ready: onto the box for a drop jump, else onto the plate.
            if (p->start == TrialStart::FromBox)
                d.plate.sim.setEmpty();
            else
                d.plate.sim.stand(kg);
            settle(250);
            d.key(Qt::Key_Space);
            ++keys;
            ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Recording))
                << d.panel->statusLabel()->text().toStdString();
            perform(d, *p, kg);
            ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Result))
                << d.panel->statusLabel()->text().toStdString();
            // The result at once, in large type, with the flags in words.
            const QStringList values = d.panel->card()->valueTexts();
            ASSERT_FALSE(values.isEmpty());
            EXPECT_NE(values.front(), QStringLiteral("-"));
            EXPECT_EQ(d.panel->card()->flagText(), QStringLiteral("No quality flags."))
                << name.toStdString() << " " << p->key;
            // The title shows the trial's file.
            EXPECT_TRUE(waitFor([&] {
                return d.frame.windowTitle().contains(QString::fromStdString(p->key) + ".");
            })) << d.frame.windowTitle().toStdString();
        }
        if (athlete < 2) {
            // The battery is done: one key more goes on to the next athlete.
            d.key(Qt::Key_Space);
            ++keys;
            EXPECT_EQ(d.day->phase(), TestingDay::Phase::Idle);
            EXPECT_NE(d.panel->currentAthleteRecord()->name, name);
        }
    }
    EXPECT_EQ(keys, 3 * 4 + 2); // one key a trial, one more per change of athlete
    EXPECT_TRUE(nothingToSay.texts.isEmpty()) << nothingToSay.texts.join('|').toStdString();
    ASSERT_TRUE(waitFor([&] {
        for (const DayTrial& t : d.day->trials())
            if (t.trialId <= 0)
                return false;
        return d.day->trials().size() == 12;
    }));

    // The database holds every trial with its type, athlete and metrics; and again after the
    // database is deleted and made again from the folders alone.
    const std::vector<std::string> battery = {"cmj", "cmj", "drop", "isometric"};
    auto check = [&](StoreService& service) {
        std::map<QString, std::vector<std::string>> stored;
        TrialFilter all;
        const std::vector<TrialRecord> trials = service.trials(all);
        ASSERT_EQ(trials.size(), 12u);
        for (const TrialRecord& t : trials) {
            ASSERT_TRUE(t.athleteId.has_value()) << t.filePath.toStdString();
            stored[t.athleteName].push_back(testTypeName(t.testType));
            switch (t.testType) {
            case TestType::Countermovement:
                EXPECT_NEAR(metricOf(t, "height_takeoff_velocity_cm"), 30.0, 1.5);
                break;
            case TestType::Drop:
                // The protocol's box, kept apart from other boxes where metrics are compared.
                EXPECT_EQ(t.boxHeightM, std::optional(0.40)) << t.filePath.toStdString();
                EXPECT_NEAR(metricOf(t, "contact_time_ms"), 200.0, 8.0);
                // Both heights of the rebound, as `db trials` lists them: never a 0.
                EXPECT_NEAR(metricOf(t, "height_flight_time_cm"), 30.0, 1.5);
                EXPECT_NEAR(metricOf(t, "height_takeoff_velocity_cm"), 30.0, 1.5);
                EXPECT_NEAR(metricOf(t, "rsi_m_s"), 1.5, 0.15);
                break;
            case TestType::Isometric:
                EXPECT_NEAR(metricOf(t, "peak_force_n"), 2500.0, 50.0);
                break;
            default:
                ADD_FAILURE() << "a trial of type " << testTypeName(t.testType);
            }
        }
        for (const auto& [name, kg] : mass) {
            (void)kg;
            std::vector<std::string> types = stored[name];
            std::sort(types.begin(), types.end());
            EXPECT_EQ(types, battery) << name.toStdString();
        }
    };
    const ProgramHome home = d.home();
    {
        StoreService service(home);
        ASSERT_TRUE(service.open(StoreService::Access::Read)) << service.error().toStdString();
        SCOPED_TRACE("as filed");
        check(service);
    }
    ASSERT_TRUE(std::filesystem::remove(home.database.sqlitePath.toStdString()));
    StoreService service(home);
    ASSERT_TRUE(service.open(StoreService::Access::Create));
    const ImportSummary rebuilt = service.rebuild({home.dataDirectory}, RebuildScope::Folders);
    EXPECT_EQ(rebuilt.added, 12) << rebuilt.failure.toStdString();
    check(service);
    // The data files hold the nearest spelling of a name the code page lacks.
    bool lucja = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(home.dataDirectory.toStdString()))) {
        if (entry.path().extension() != ".v42" && entry.path().extension() != ".t42")
            continue;
        SubjectInfo subject;
        auto test = std::make_unique<TestRecord>();
        ASSERT_TRUE(
            loadTestFile(entry.path().string(),
                         entry.path().extension() == ".v42" ? TestKind::Power : TestKind::Force,
                         subject, *test)
                .ok);
        EXPECT_EQ(subject.name.find('?'), std::string::npos) << subject.name;
        lucja = lucja || subject.name == "Lucja Zak";
    }
    EXPECT_TRUE(lucja);
}

TEST(TestingDay, ADropJumpIsNotArmedWhileSomeoneStandsOnThePlate)
{
    Day d;
    ASSERT_NO_FATAL_FAILURE(d.open());
    d.addAthlete(QStringLiteral("Tom Ek"));
    // N goes on past the countermovement jumps to the drop jump.
    ASSERT_NE(d.day->nextProtocol(), nullptr);
    d.key(Qt::Key_N);
    ASSERT_EQ(d.day->nextProtocol()->test, TestType::Drop);
    d.plate.sim.stand(80.0);
    settle(300);
    d.key(Qt::Key_Space);
    settle(600);
    EXPECT_EQ(d.day->phase(), TestingDay::Phase::Arming);
    EXPECT_FALSE(d.frame.view()->recording().active());
    EXPECT_TRUE(d.panel->statusLabel()->text().startsWith(
        QStringLiteral("Not armed: someone stands on the plate")))
        << d.panel->statusLabel()->text().toStdString();
    // Off the plate onto the box: armed, and the recording waits for the contact.
    d.plate.sim.setEmpty();
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Recording));
    EXPECT_NE(d.frame.view()->recording().run().waitingForStart, 0);
    d.key(Qt::Key_Escape);
    EXPECT_NE(d.day->phase(), TestingDay::Phase::Recording);
    EXPECT_FALSE(d.link.isOpen());
}

TEST(TestingDay, RedoKeepsTheFileExcludesTheTrialAndArmsTheSameTrialAgain)
{
    Day d;
    ASSERT_NO_FATAL_FAILURE(d.open());
    d.addAthlete(QStringLiteral("Ana Berg"));
    ASSERT_NO_FATAL_FAILURE(recordTrial(d, 62.0));
    const QString step = d.panel->nextLabel()->text();
    d.key(Qt::Key_R);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Recording));
    EXPECT_EQ(d.panel->nextLabel()->text(), step); // the same trial again
    perform(d, *d.day->currentProtocol(), 62.0);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Result));
    ASSERT_EQ(d.day->trials().size(), 2u);
    EXPECT_TRUE(d.day->trials()[0].redone);
    EXPECT_TRUE(std::filesystem::exists(d.day->trials()[0].path.toStdString()));
    ASSERT_TRUE(waitFor([&] { return d.day->trials()[1].trialId > 0; }));
    StoreService service(d.home());
    ASSERT_TRUE(waitFor([&] {
        if (!service.isOpen() && !service.open(StoreService::Access::Read))
            return false;
        const auto first = service.trial(d.day->trials()[0].trialId);
        return first && first->excluded;
    }));
    EXPECT_EQ(service.trial(d.day->trials()[0].trialId)->excludeReason, QStringLiteral("redone"));
    EXPECT_FALSE(service.trial(d.day->trials()[1].trialId)->excluded);
}

TEST(TestingDay, AProtocolTrialOverAnUnsavedTestAsksFirst)
{
    Day d;
    ASSERT_NO_FATAL_FAILURE(d.open());
    d.addAthlete(QStringLiteral("Lea Kurz"));
    TestRecord& t = d.state->test;
    t.kind = TestKind::Force;
    t.sampleCount = 1000;
    t.dataPresent = true;
    t.saved = false;
    MessageBoxAnswerer no(QMessageBox::No);
    d.plate.sim.stand(64.0);
    settle(250);
    d.key(Qt::Key_Space);
    EXPECT_EQ(no.texts, QStringList{QStringLiteral("Data not saved. Save?")});
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Recording));
    d.key(Qt::Key_Escape);
}

// A name that is in the database is offered, not made twice: her trials go to her. A namesake
// is added only on purpose, told apart by what the coach gives.
TEST(TestingDay, CtrlNWithANameInTheDatabaseOffersThatAthleteAndHerTrialsGoToHer)
{
    Day d;
    int64_t mia = 0;
    {
        StoreService service(d.home());
        ASSERT_TRUE(service.open(StoreService::Access::Create));
        AthleteRecord a;
        a.name = QStringLiteral("Mia Roth");
        a.sex = QStringLiteral("female");
        mia = service.createAthlete(a).value_or(0);
        const std::string file = d.home().dataDirectory.toStdString() + "/mia-before.v42";
        std::filesystem::create_directories(d.home().dataDirectory.toStdString());
        SimulatedTest sim = simulatedJump(0.30, 58.0, 7);
        saveSimulated(file, subjectNamed("Mia Roth", Sex::Female), sim, currentStartTime() - 86400);
        RecordingFacts facts;
        facts.athleteId = mia;
        ASSERT_EQ(service.addRecording(QString::fromStdString(file), facts).state,
                  SavedRecording::State::Added);
    }
    ASSERT_GT(mia, 0);
    ASSERT_NO_FATAL_FAILURE(d.open());
    ASSERT_TRUE(waitFor([&] { return d.panel->roster().size() == 1; }));
    d.addAthlete(QStringLiteral("Tom Ek"));

    {
        BoxAnswers use({QStringLiteral("Use her")});
        Day::typeNewAthlete(QStringLiteral("mia  roth"));
        d.key(Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return d.panel->currentAthlete() == mia; }));
        EXPECT_EQ(use.texts,
                  QStringList{QStringLiteral("Mia Roth is in the database (1 trial): use her?")});
    }
    EXPECT_EQ(d.panel->roster().size(), 2u);
    EXPECT_TRUE(d.panel->nextLabel()->text().startsWith(QStringLiteral("Mia Roth: ")))
        << d.panel->nextLabel()->text().toStdString();

    // Her trial of the day is filed under her.
    ASSERT_NO_FATAL_FAILURE(recordTrial(d, 58.0));
    ASSERT_TRUE(waitFor([&] { return d.day->trials().back().trialId > 0; }));
    {
        StoreService service(d.home());
        ASSERT_TRUE(service.open(StoreService::Access::Read));
        EXPECT_EQ(service.athletes().size(), 2u);
        TrialFilter hers;
        hers.athleteId = mia;
        EXPECT_EQ(service.trials(hers).size(), 2u);
    }

    // A second Mia Roth on purpose: without what tells them apart she is not made; with a team
    // she is, and both are told apart in the roster.
    BoxAnswers namesake(
        {QStringLiteral("Add a namesake"), QStringLiteral("OK"), QStringLiteral("Add a namesake")});
    Day::typeNewAthlete(QStringLiteral("Mia Roth"));
    QTimer::singleShot(0, [] {
        // The dialog again once the coach was told what is missing.
        QTimer::singleShot(300, [] { Day::typeNewAthlete(QString(), QStringLiteral("U18")); });
    });
    d.key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return d.panel->roster().size() == 3; }))
        << namesake.texts.join('|').toStdString();
    ASSERT_EQ(namesake.texts.size(), 3);
    EXPECT_TRUE(namesake.texts[1].startsWith(QStringLiteral("A second Mia Roth needs a year of "
                                                            "birth or a team")))
        << namesake.texts[1].toStdString();
    QStringList shown;
    for (int row = 0; row < d.roster()->count(); ++row)
        shown << d.roster()->item(row)->text();
    EXPECT_EQ(shown.join('|').toStdString(),
              QStringLiteral("Mia Roth (no. %1)|Mia Roth (U18)|Tom Ek").arg(mia).toStdString());
}

// A jump before the weighing ends gives no number to trust: the card says so in words, Space
// does not accept the trial, no body weight is stored, the database keeps it excluded and R
// redoes it. Stepping off during the weighing makes no trial: the same trial is armed again.
TEST(TestingDay, AWeighingThatFailsShowsNoNumberAndIsNotAcceptedOrMakesNoTrial)
{
    Day d;
    ASSERT_NO_FATAL_FAILURE(d.open());
    d.addAthlete(QStringLiteral("Ana Berg"));
    auto startWeighing = [&] {
        d.plate.sim.stand(62.0);
        settle(250);
        d.key(Qt::Key_Space);
        ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Recording));
        ASSERT_TRUE(waitFor([&] {
            return d.panel->statusLabel()->text().startsWith(
                QStringLiteral("Stand still on the plate: weighing"));
        })) << d.panel->statusLabel()->text().toStdString();
    };

    // Off the plate while being weighed: no trial, no file, the trial waits for her again.
    ASSERT_NO_FATAL_FAILURE(startWeighing());
    d.plate.sim.stepOff();
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Arming));
    EXPECT_TRUE(
        d.panel->statusLabel()->text().startsWith(QStringLiteral("stepped off: step on again")))
        << d.panel->statusLabel()->text().toStdString();
    EXPECT_TRUE(d.day->trials().empty());
    EXPECT_FALSE(std::filesystem::exists(d.home().dataDirectory.toStdString() + "/Ana Berg"));
    EXPECT_TRUE(d.state->test.saved); // nothing for the unsaved-data question
    d.key(Qt::Key_Escape);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Idle));

    // Stopped while being weighed: no trial either.
    ASSERT_NO_FATAL_FAILURE(startWeighing());
    d.key(Qt::Key_Escape);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Idle));
    EXPECT_TRUE(d.day->trials().empty());
    EXPECT_EQ(d.panel->statusLabel()->text(),
              QStringLiteral("Stopped before the weighing ended: nothing is kept."));

    // A jump before the weighing has ended.
    ASSERT_NO_FATAL_FAILURE(startWeighing());
    d.plate.sim.countermovementJump(0.30);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Result))
        << d.panel->statusLabel()->text().toStdString();
    for (const QString& v : d.panel->card()->valueTexts())
        EXPECT_EQ(v, QStringLiteral("\u2013"));
    EXPECT_EQ(d.panel->card()->flagText(),
              QStringLiteral("\u26a0 jumped before the weighing ended: press R"));
    ASSERT_EQ(d.day->trials().size(), 1u);
    const DayTrial first = d.day->trials().front();
    SubjectInfo subject;
    auto file = std::make_unique<TestRecord>();
    ASSERT_TRUE(loadTestFile(first.path.toStdString(), TestKind::Power, subject, *file).ok);
    EXPECT_EQ(file->bodyMass, 0.0f);
    d.key(Qt::Key_Space);
    EXPECT_EQ(d.day->phase(), TestingDay::Phase::Result);
    EXPECT_EQ(d.panel->statusLabel()->text(),
              QStringLiteral("jumped before the weighing ended: press R"));
    ASSERT_TRUE(waitFor([&] { return d.day->trials().front().trialId > 0; }));
    const int64_t firstId = d.day->trials().front().trialId;
    StoreService service(d.home());
    ASSERT_TRUE(waitFor([&] {
        if (!service.isOpen() && !service.open(StoreService::Access::Read))
            return false;
        const auto t = service.trial(firstId);
        return t && t->excluded;
    }));
    EXPECT_EQ(service.trial(firstId)->excludeReason,
              QStringLiteral("jumped before the weighing ended: press R"));
    // One count, in the panel and on the board: the trial is not among the day's.
    ASSERT_TRUE(waitFor([&] {
        return d.panel->dayLabel()->text() == QStringLiteral("Today: 0 trials (and 1 excluded)");
    })) << d.panel->dayLabel()->text().toStdString();
    // R redoes it: the same trial, armed again.
    d.key(Qt::Key_R);
    EXPECT_TRUE(d.waitForPhase(TestingDay::Phase::Recording));
    d.key(Qt::Key_Escape);
}

// Where each athlete stands comes from the day's trials in the database: a new start of the
// program, or another battery, goes on where she is; the panel and the board give one count; a
// trial typed again afterwards stays on the board, in its own test's column.
TEST(TestingDay, TheDaysProgressSurvivesARestartAndAnotherBatteryAndTheBoardKeepsEveryTrial)
{
    auto day = std::make_unique<Day>();
    Day& d = *day;
    ASSERT_NO_FATAL_FAILURE(d.open());
    d.addAthlete(QStringLiteral("Ana Berg"));
    ASSERT_NO_FATAL_FAILURE(recordTrial(d, 62.0));
    ASSERT_TRUE(waitFor([&] { return d.day->trials().back().trialId > 0; }));
    const int64_t trialId = d.day->trials().back().trialId;
    d.frame.hide();

    // The program again, on the same home.
    MainWindow again{*d.state, d.paths, d.link, *d.store};
    again.resize(1366, 768);
    again.show();
    QApplication::setActiveWindow(&again);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    QTest::keyClick(&again, Qt::Key_F6);
    auto* testing = again.view()->feature<TestingDay>();
    TestingPanel* panel = testing->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return panel->nextLabel()->text() ==
               QStringLiteral("Ana Berg: Countermovement jump, trial 2 of 2");
    })) << panel->nextLabel()->text().toStdString();
    EXPECT_EQ(panel->dayLabel()->text(), QStringLiteral("Today: 1 trial"));
    panel->batteryBox()->setCurrentIndex(
        panel->batteryBox()->findData(QStringLiteral("jumps-pull-long")));
    EXPECT_EQ(panel->nextLabel()->text(),
              QStringLiteral("Ana Berg: Countermovement jump, trial 2 of 3"));

    // Typed again as a squat jump: off the battery's tests, still on the board.
    {
        StoreService service(d.home());
        ASSERT_TRUE(service.open(StoreService::Access::Write));
        ASSERT_TRUE(service.setTrialTestType(trialId, TestType::Squat));
    }
    QTest::keyClick(panel->rosterList(), Qt::Key_B, Qt::ControlModifier);
    DayBoardWindow* board = testing->showBoard();
    ASSERT_TRUE(waitFor([&] {
        return !board->board().columns.empty() &&
               board->board().columns.back().type == TestType::Squat;
    }));
    ASSERT_EQ(board->board().athletes.size(), 1u);
    EXPECT_EQ(board->board().cells[0].back().count, 1);
    ASSERT_TRUE(waitFor([&] {
        return panel->nextLabel()->text() ==
               QStringLiteral("Ana Berg: Countermovement jump, trial 1 of 3");
    })) << panel->nextLabel()->text().toStdString();
    auto* message = board->findChild<QLabel*>(QStringLiteral("boardCount"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), panel->dayLabel()->text());
}

// Copy as table puts the board on the clipboard as tab-separated cells; a name that a
// spreadsheet would run as a formula is pasted as text, as the CSV writer keeps it.
TEST(TestingDay, CopyAsTableKeepsANameThatIsAFormulaAText)
{
    Day d;
    ASSERT_NO_FATAL_FAILURE(d.open());
    d.addAthlete(QStringLiteral("=1+2"));
    ASSERT_NO_FATAL_FAILURE(recordTrial(d, 62.0));
    ASSERT_TRUE(waitFor([&] { return d.day->trials().back().trialId > 0; }));
    DayBoardWindow* board = d.day->showBoard();
    ASSERT_TRUE(waitFor([&] { return board->board().athletes.size() == 1; }));
    QPushButton* copy = nullptr;
    for (QPushButton* b : board->findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == QLatin1String("Copy as table"))
            copy = b;
    ASSERT_NE(copy, nullptr);
    QApplication::clipboard()->clear();
    copy->click();
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2) << QApplication::clipboard()->text().toStdString();
    const QStringList cells = lines[1].split(QLatin1Char('\t'));
    EXPECT_EQ(cells.size(), lines[0].split(QLatin1Char('\t')).size()) << lines[1].toStdString();
    EXPECT_EQ(cells[0], QStringLiteral("'=1+2"));
    EXPECT_EQ(cells[1], QStringLiteral("1")) << lines[1].toStdString();
    const QStringList titles = lines[0].split(QLatin1Char('\t'));
    ASSERT_GE(titles.size(), 4);
    EXPECT_EQ(titles[1], QStringLiteral("Countermovement jump n")); // a count has no unit
    EXPECT_EQ(titles[2], QStringLiteral("Countermovement jump best cm"));
}

// On a 1366 × 768 screen the panel shows the tallest card whole (a pull's five metrics with
// their changes and two flags) under the curve graph's bar, every text at its full height; and
// the window gives back the room the panel took when the panel goes.
TEST(TestingDay, ThePanelFitsA1366By768ScreenAndTheWindowShrinksBack)
{
    Day d;
    d.frame.resize(1097, 680);
    settle(100);
    const QSize before = d.frame.size();
    ASSERT_NO_FATAL_FAILURE(d.open());
    settle(100);
    EXPECT_GT(d.frame.width(), before.width()); // room for the panel beside the view

    TrialCard card;
    card.type = TestType::Isometric;
    for (const HeadlineMetric& h : headlineMetricsOf(TestType::Isometric)) {
        CardValue v;
        v.key = h.key;
        v.label = h.label;
        v.unit = std::string(h.key).find("rfd") == 0 ? "N/s" : "N";
        v.value = 12345.6;
        v.decimals = 1;
        v.baseline.sessions = 3;
        v.baseline.mean = 12000.0;
        v.baseline.hasBand = true;
        v.baseline.swc = 250.0;
        v.change = {true, 345.6, 2.9, ChangeMark::Better};
        card.values.push_back(v);
    }
    card.flags = {"the body weight of the quiet standing differs from the stored body mass by "
                  "more than 5 %",
                  "the pull did not start from a still standing: the force moved by 40 N"};
    d.panel->card()->showCard(card, QStringLiteral("\u0141ucja \u017bak \u00b7 Isometric pull "
                                                   "\u00b7 10:12:05"));
    d.panel->setNext(QStringLiteral("\u0141ucja \u017bak: Isometric pull, trial 1 of 1"));
    d.panel->setStatus(QStringLiteral("Saved as \u0141ucja \u017bak/2026-03-14_10-12-05_pull.t42"));
    d.panel->setDayCount(QStringLiteral("Today: 15 trials (and 2 redone, 1 excluded)"));
    d.frame.view()->switchReport(ReportKind::CurveGraph, bar::Curve);
    d.frame.resize(1366, 768 - 28); // a title bar above it
    settle(200);

    auto* scroll = d.frame.findChild<QScrollArea*>(QStringLiteral("testingScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
        << "panel " << d.panel->minimumSizeHint().height() << " in "
        << scroll->viewport()->height();
    for (QLabel* label : d.panel->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                             : label->fontMetrics().height();
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
        const QPoint corner =
            label->mapTo(scroll->viewport(), QPoint(label->width(), label->height()));
        EXPECT_LE(corner.y(), scroll->viewport()->height()) << label->text().toStdString();
        EXPECT_LE(corner.x(), scroll->viewport()->width()) << label->text().toStdString();
    }

    QTest::keyClick(&d.frame, Qt::Key_F6);
    EXPECT_FALSE(d.day->shown());
    EXPECT_TRUE(waitFor([&] { return d.frame.size() == before; }, 2000))
        << d.frame.width() << "x" << d.frame.height();
}

// The keys do what the panel and the menu say: Ctrl+B shows the board with the panel closed
// (the menu names the key), Esc closes the board, and after a search Space arms the trial of the
// one athlete found.
TEST(TestingDay, CtrlBEscAndSpaceAfterASearchDoWhatThePanelSays)
{
    Day d;
    QAction* boardAction = d.frame.commands()->action(cmd::DayBoard);
    ASSERT_NE(boardAction, nullptr);
    EXPECT_EQ(boardAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    QTest::keyClick(&d.frame, Qt::Key_B, Qt::ControlModifier);
    DayBoardWindow* board = d.frame.findChild<DayBoardWindow*>();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(waitFor([&] { return board->isVisible(); }));
    EXPECT_FALSE(d.day->shown()); // the board alone
    // Copy as table and Export CSV say what they did.
    auto buttonOf = [&](const char* text) {
        for (QPushButton* b : board->findChildren<QPushButton*>())
            if (b->text().remove(QLatin1Char('&')) == QLatin1String(text))
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    auto* done = board->findChild<QLabel*>(QStringLiteral("boardDone"));
    ASSERT_NE(done, nullptr);
    buttonOf("Copy as table")->click();
    EXPECT_TRUE(done->text().startsWith(QStringLiteral("The board is on the clipboard")))
        << done->text().toStdString();
    const QString csv = QDir(d.paths.dataDirectory).filePath(QStringLiteral("day.csv"));
    QDir().mkpath(d.paths.dataDirectory);
    whenModal([csv](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->directory().absolutePath(), QFileInfo(csv).absolutePath());
        EXPECT_TRUE(typeIntoFileDialog(dlg, csv));
    });
    buttonOf("Export CSV...")->click();
    EXPECT_EQ(done->text(), QStringLiteral("0 trials of the day written to DATA/day.csv."));
    EXPECT_TRUE(QFileInfo::exists(csv));
    QTest::keyClick(board, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return d.frame.findChild<DayBoardWindow*>() == nullptr; }));

    // The window manager gives the main window the keys again.
    QApplication::setActiveWindow(&d.frame);
    ASSERT_NO_FATAL_FAILURE(d.open());
    d.addAthlete(QStringLiteral("Tom Ek"));
    d.addAthlete(QString::fromUtf8("Zoë O'Brien"));
    d.plate.sim.stand(70.0);
    settle(250);
    QApplication::setActiveWindow(&d.frame); // after the New athlete dialogs
    QTest::keyClick(d.roster(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(d.panel->searchBox()->hasFocus());
    QTest::keyClicks(d.panel->searchBox(), QStringLiteral("zoe"));
    EXPECT_EQ(d.panel->shownAthletes(), 1);
    QTest::keyClick(d.panel->searchBox(), Qt::Key_Space);
    EXPECT_NE(d.day->phase(), TestingDay::Phase::Idle);
    EXPECT_EQ(d.panel->searchBox()->text(), QStringLiteral("zoe"));
    EXPECT_EQ(d.panel->currentAthleteRecord()->name, QString::fromUtf8("Zoë O'Brien"));
    d.key(Qt::Key_Escape);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Idle));

    // Past his last protocol the next athlete of the roster follows, not of the search.
    QTest::keyClick(d.roster(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(d.panel->searchBox(), QStringLiteral("tom"));
    QTest::keyClick(d.panel->searchBox(), Qt::Key_Return);
    ASSERT_EQ(d.panel->currentAthleteRecord()->name, QStringLiteral("Tom Ek"));
    for (int item = 0; item < 3; ++item)
        d.key(Qt::Key_N);
    EXPECT_EQ(d.panel->currentAthleteRecord()->name, QString::fromUtf8("Zoë O'Brien"));
    EXPECT_TRUE(d.panel->searchBox()->text().isEmpty());
}

// A landing beyond Graph setup's 4000 N is not cut off: the drop jump's curve gets axes that
// hold it, as Fit gives them.
TEST(TestingDay, ADropJumpsLandingBeyondTheForceAxisIsShownWhole)
{
    Day d;
    ASSERT_NO_FATAL_FAILURE(d.open());
    d.addAthlete(QStringLiteral("Tom Ek"));
    d.key(Qt::Key_N); // past the countermovement jumps
    ASSERT_EQ(d.day->nextProtocol()->test, TestType::Drop);
    d.plate.sim.setEmpty();
    settle(300);
    d.key(Qt::Key_Space);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Recording));
    Activity drop = Activity::dropJump(0.60, 150.0, 0.30);
    drop.kg = 80.0;
    d.plate.sim.replace(drop);
    ASSERT_TRUE(d.waitForPhase(TestingDay::Phase::Result))
        << d.panel->statusLabel()->text().toStdString();
    const TestRecord& t = d.state->test;
    double peak = 0.0;
    for (int32_t i = 0; i < t.sampleCount; ++i)
        peak = std::max(peak, t.samples[static_cast<size_t>(i)] * double(t.calibration.gain));
    ASSERT_GT(peak, d.state->settings.axes[Quantity::F].max);
    EXPECT_TRUE(d.view().axesFitted);
    EXPECT_GE(d.view().fittedAxes[Quantity::F].max, peak);
    EXPECT_EQ(d.shown(), ReportKind::CurveGraph);
}
