// The athletes window on a database built by the store's import: two athletes with sessions
// over months, a flagged and an excluded trial, a force test. Driven as a user does, read back
// from the widgets, the trend's layout, the printed pages (pdftotext) and the files written.
// The window reads and decides on the program's store worker: each step waits until it has
// settled.

#include "cli/run_cli.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "core/analysis/jump_analysis.h"
#include "core/render/recording_surface.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/features/athletes_window.h"
#include "gui/features/program_store.h"
#include "gui/features/testing_panel.h"
#include "gui/features/trial_table.h"
#include "gui/resources/resource_ids.h"
#include "store/analysis_settings.h"
#include "store/store_fixtures.h"
#include "store/store_home.h"

#include "../app/modal_helpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

constexpr int32_t kFirstDay = 1767607200; // 2026-01-05 10:00 UTC

// The squad: Anna Berg jumps every second week from January to March (two jumps a session,
// the second of the third session with a wrong body mass, so flagged); Ben Ott jumps three
// times and does one force test. Built as files, imported by the store.
struct Squad
{
    Squad()
    {
        std::filesystem::create_directories(tmp.path() / "DATA");
        const SubjectInfo anna = subjectNamed("Anna Berg", Sex::Female);
        const SubjectInfo ben = subjectNamed("Ben Ott", Sex::Male);
        const double heights[] = {0.28, 0.30, 0.29, 0.31, 0.30, 0.33};
        uint64_t seed = 100;
        for (int s = 0; s < 6; ++s) {
            for (int j = 0; j < 2; ++j) {
                SimulatedTest sim = simulatedJump(heights[s] - 0.01 * j, 62.0, ++seed);
                EXPECT_TRUE(sim.recorded);
                if (s == 2 && j == 1)
                    sim.test->bodyMass *= 1.05f;
                saveSimulated(data("anna-" + std::to_string(s) + "-" + std::to_string(j) + ".v42"),
                              anna, sim, kFirstDay + s * 14 * 86400 + j * 300);
            }
        }
        for (int s = 0; s < 3; ++s) {
            SimulatedTest sim = simulatedJump(0.38 + 0.01 * s, 80.0, ++seed);
            saveSimulated(data("ben-" + std::to_string(s) + ".v42"), ben, sim,
                          kFirstDay + s * 21 * 86400 + 3600);
        }
        SimulatedTest press = simulatedPress(++seed, false);
        saveSimulated(data("ben-press.t42"), ben, press, kFirstDay + 86400);

        ProgramHome where;
        QString error;
        EXPECT_TRUE(resolveProgramHome(home(), QString(), where, error)) << error.toStdString();
        StoreService store(where);
        EXPECT_TRUE(store.open(StoreService::Access::Create)) << store.error().toStdString();
        const ImportSummary s = store.importFolders({QString::fromStdString(data(""))});
        EXPECT_EQ(s.added, 16);
        for (const AthleteRecord& a : store.athletes())
            EXPECT_TRUE(store.setTeam(a.id, QStringLiteral("U21")));
        // A third athlete of no team, without trials.
        AthleteRecord cara;
        cara.name = QStringLiteral("Cara Diaz");
        EXPECT_TRUE(store.createAthlete(cara));
    }
    QString home() const { return QString::fromStdString(tmp.path().string()); }
    std::string data(const std::string& name) const { return tmp.file("DATA/" + name); }

    TempDir tmp{"tensa42-athletes"};
};

// Waits until the window has read and decided everything asked of it.
bool settled(const AthletesWindow* window)
{
    return waitUntil([window] { return !window->busy(); });
}

struct Program
{
    explicit Program(Squad& squad) : store(openProgramStore(squad.home()))
    {
        paths.programDirectory = squad.home();
        paths.dataDirectory = QString::fromStdString(squad.data(""));
        frame.show();
    }
    AthletesWindow* openAthletes()
    {
        frame.runCommand(cmd::Athletes);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<AthletesWindow*>(w); a && a->isVisible())
                return settled(a) ? a : nullptr;
        return nullptr;
    }
    // The database as another program would see it, apart from the window's worker.
    std::unique_ptr<StoreService> database()
    {
        auto service = std::make_unique<StoreService>(store->home());
        EXPECT_TRUE(service->open(StoreService::Access::Write)) << service->error().toStdString();
        return service;
    }
    int64_t athleteId(const QString& name)
    {
        for (const AthleteRecord& a : database()->athletes())
            if (a.name == name)
                return a.id;
        return 0;
    }

    std::unique_ptr<ProgramStore> store;
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link, *store};
};

class AthletesWindowTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        window = program.openAthletes();
        ASSERT_NE(window, nullptr);
        anna = program.athleteId(QStringLiteral("Anna Berg"));
        ben = program.athleteId(QStringLiteral("Ben Ott"));
        ASSERT_NE(anna, 0);
    }
    // Selects the athlete and waits for their trials.
    void show(int64_t id)
    {
        window->selectAthlete(id);
        ASSERT_TRUE(settled(window));
    }
    void shoot(QWidget* w, const char* name)
    {
        const QString dir = qEnvironmentVariable("TENSA42_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    std::string pdfText(const std::string& pdf)
    {
        const CliOutput text = runShell("pdftotext -raw '" + pdf + "' -", false);
        EXPECT_EQ(text.status, 0);
        return text.out;
    }

    Squad squad;
    Program program{squad};
    AthletesWindow* window = nullptr;
    int64_t anna = 0;
    int64_t ben = 0;
};

TEST_F(AthletesWindowTest, OpensBesideTheMainWindowAndFiltersAsYouType)
{
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(program.frame.isEnabled());
    // Within the screen, clear of the main window's status bar.
    const QRect screen = program.frame.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->geometry()))
        << window->geometry().x() << "," << window->geometry().y() << " "
        << window->geometry().width() << "x" << window->geometry().height();
    const QStatusBar* bar = program.frame.statusBar();
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    EXPECT_FALSE(window->frameGeometry().intersects(barOnScreen));

    EXPECT_EQ(window->visibleAthletes(), 3);
    window->searchBox()->setFocus();
    QTest::keyClicks(window->searchBox(), QStringLiteral("OTT"));
    EXPECT_EQ(window->visibleAthletes(), 1);
    window->searchBox()->clear();
    EXPECT_EQ(window->visibleAthletes(), 3);
    QComboBox* team = window->teamFilter();
    team->setCurrentIndex(team->findData(QStringLiteral("U21")));
    EXPECT_EQ(window->visibleAthletes(), 2);
    team->setCurrentIndex(team->findData(QString()));
    EXPECT_EQ(window->visibleAthletes(), 1); // Cara, of no team
    team->setCurrentIndex(0);
    shoot(window, "athletes_window_list");
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("emptyHint"))->isHidden());
}

// The athletes window and the testing panel find a name by one key: case, accents and
// punctuation ignored, letters without a decomposition by their plain letter.
TEST_F(AthletesWindowTest, TheSearchFindsNamesAsTheTestingPanelsDoes)
{
    {
        auto db = program.database();
        for (const char* name : {"Zoë O'Brien", "Łucja Żak"}) {
            AthleteRecord a;
            a.name = QString::fromUtf8(name);
            ASSERT_TRUE(db->createAthlete(a));
        }
    }
    ASSERT_TRUE(window->reload());
    ASSERT_TRUE(settled(window));
    TestingPanel panel;
    panel.setRoster(program.database()->athletes());
    struct Case
    {
        const char* typed;
        int shown;
    };
    const Case cases[] = {{"", 5},      {"zoe", 1}, {"ZOË", 1},  {"obrien", 1}, {"o'brien", 1},
                          {"lucja", 1}, {"zak", 1}, {"berg", 1}, {"zoey", 0},   {"  ", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window->searchBox()->setText(QString::fromUtf8(c.typed));
        panel.searchBox()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(window->visibleAthletes(), c.shown);
        EXPECT_EQ(panel.shownAthletes(), c.shown);
    }
}

// A new user's empty database says what fills it, and looking makes no database.
TEST(AthletesWindowEmpty, SaysWhatFillsTheDatabase)
{
    TempDir home{"tensa42-athletes-empty"};
    auto store = openProgramStore(QString::fromStdString(home.path().string()));
    auto state = std::make_unique<AppState>();
    AppPaths paths;
    paths.programDirectory = QString::fromStdString(home.path().string());
    paths.dataDirectory = QString::fromStdString(home.file("DATA"));
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link, *store};
    frame.show();
    frame.runCommand(cmd::Athletes);
    AthletesWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<AthletesWindow*>(w); a && a->isVisible())
            window = a;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(settled(window));
    const QLabel* hint = window->findChild<QLabel*>(QStringLiteral("emptyHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isHidden());
    EXPECT_TRUE(hint->text().contains(QStringLiteral("Import folder")))
        << hint->text().toStdString();
    EXPECT_TRUE(window->messageText().isEmpty()) << window->messageText().toStdString();
    EXPECT_FALSE(std::filesystem::exists(home.file("tensa42.db")));
    window->close();
}

TEST_F(AthletesWindowTest, SelectingShowsTrialsFlagsFirstAndTheTrendWithItsBaselineBand)
{
    show(anna);
    TrialTable* table = window->trialTable();
    EXPECT_EQ(table->rowCount(), 12);
    EXPECT_EQ(table->horizontalHeaderItem(TrialTable::FlagsColumn)->text(),
              QStringLiteral("Flags"));
    // The flagged trial is marked in the first column with its code, the reason as tooltip.
    int flagged = 0;
    for (int row = 0; row < 12; ++row) {
        const QTableWidgetItem* item = table->item(row, TrialTable::FlagsColumn);
        if (item && !item->text().isEmpty()) {
            ++flagged;
            EXPECT_EQ(item->text(), QStringLiteral("\u26a0 weight_mismatch"));
            EXPECT_TRUE(item->toolTip().contains(QStringLiteral("weight"), Qt::CaseInsensitive))
                << item->toolTip().toStdString();
        }
        EXPECT_EQ(table->item(row, TrialTable::TestColumn)->text(),
                  QStringLiteral("Countermovement jump"));
    }
    EXPECT_EQ(flagged, 1);

    window->setTrendMetric(TestType::Countermovement, "height_takeoff_velocity_cm");
    window->resize(1200, 800);
    QApplication::processEvents();
    TrendPlotWidget* trend = window->trendPlot();
    const TrendPlotLayout& l = trend->layout();
    ASSERT_EQ(l.points.size(), 12u);
    // The baseline: the mean of the best of the five sessions before the latest; SD over them.
    const HistorySummary s = summariseHistory(
        metricValues(window->history(), TestType::Countermovement, "height_takeoff_velocity_cm"));
    ASSERT_EQ(s.sessions.size(), 6u);
    double mean = 0.0;
    for (size_t i = 0; i < 5; ++i)
        mean += s.sessions[i].best / 5.0;
    ASSERT_TRUE(l.hasBand);
    EXPECT_NEAR(l.baseline, mean, 1e-9);
    EXPECT_NEAR(l.swc, 0.2 * s.current.sd, 1e-9);
    int hollow = 0, filled = 0;
    for (const TrendPlotPoint& p : l.points) {
        hollow += p.hollow;
        filled += p.filled;
    }
    EXPECT_EQ(hollow, 1);
    EXPECT_EQ(filled, 6);
    // The layout the mouse uses is the one drawn at the widget's size.
    const QImage drawn = trend->grab().toImage();
    EXPECT_EQ(drawn.size(), trend->size());
    const TrendPlotPoint& last = l.points.back();
    EXPECT_NE(drawn.pixelColor(last.x, last.y), QColor(Qt::white));
    shoot(window, "athletes_window_trend");
}

TEST_F(AthletesWindowTest, HoverShowsDateAndValueAndAClickSelectsTheRow)
{
    show(anna);
    window->setTrendMetric(TestType::Countermovement, "height_takeoff_velocity_cm");
    window->resize(1200, 800);
    QApplication::processEvents();
    TrendPlotWidget* trend = window->trendPlot();
    const TrendPlotPoint p = trend->layout().points[4];
    QTest::mouseMove(trend, QPoint(p.x + 1, p.y));
    EXPECT_EQ(trend->hoverText().toStdString(), trendHoverText(trend->input(), p.trialId));
    EXPECT_FALSE(trend->hoverText().isEmpty());
    // Also above the plot, where it stays readable.
    auto* label = window->findChild<QLabel*>(QStringLiteral("hoverText"));
    EXPECT_EQ(label->text(), trend->hoverText());
    QTest::mouseClick(trend, Qt::LeftButton, {}, QPoint(p.x, p.y + 1));
    EXPECT_EQ(window->selectedTrials(), std::vector<int64_t>{p.trialId});
    EXPECT_EQ(window->trialTable()->selectedTrials(), std::vector<int64_t>{p.trialId});
    EXPECT_EQ(trend->input().selectedTrialId, p.trialId);
    // Far from every point nothing is shown.
    QTest::mouseMove(trend, QPoint(trend->layout().plot.left + 2, trend->layout().plot.top + 2));
    EXPECT_TRUE(trend->hoverText().isEmpty());
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Filled: best of day")));
}

TEST_F(AthletesWindowTest, ExcludeWithAReasonStrikesTheRowAndIncludeTakesItBack)
{
    show(anna);
    window->setTrendMetric(TestType::Countermovement, "height_takeoff_velocity_cm");
    const int64_t trial = window->trendPlot()->layout().points.back().trialId;
    const double before = window->trendPlot()->layout().baseline;
    ASSERT_TRUE(window->selectTrial(trial));

    // Exclude... asks why, and will not exclude without a reason.
    bool okWithoutReason = true;
    QString hint;
    whenModal([&](QWidget* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        auto* reason = dialog->findChild<QLineEdit*>(QStringLiteral("reason"));
        reason->setText(QStringLiteral("   "));
        okWithoutReason = ok->isEnabled();
        hint = dialog->findChild<QLabel*>(QStringLiteral("hint"))->text();
        reason->setText(QStringLiteral("slipped on landing"));
        ok->click();
    });
    window->findChild<QPushButton*>(QStringLiteral("exclude"))->click();
    EXPECT_FALSE(okWithoutReason);
    EXPECT_TRUE(hint.contains(QStringLiteral("with a reason"))) << hint.toStdString();
    ASSERT_TRUE(settled(window));

    const auto& points = window->trendPlot()->layout().points;
    const auto it = std::find_if(points.begin(), points.end(),
                                 [&](const TrendPlotPoint& p) { return p.trialId == trial; });
    ASSERT_NE(it, points.end());
    EXPECT_TRUE(it->hollow);
    EXPECT_EQ(program.database()->trial(trial)->excludeReason,
              QStringLiteral("slipped on landing"));
    // Marked at a glance: the reason in the first column, the row greyed and struck through.
    TrialTable* table = window->trialTable();
    const int row = table->rowOfTrial(trial);
    ASSERT_GE(row, 0);
    EXPECT_EQ(table->item(row, TrialTable::FlagsColumn)->text(),
              QStringLiteral("excluded: slipped on landing"));
    EXPECT_TRUE(table->item(row, TrialTable::DateColumn)->font().strikeOut());
    EXPECT_TRUE(table->item(row, TrialTable::DateColumn)
                    ->toolTip()
                    .contains(QStringLiteral("slipped on landing")));
    // The trial stays selected; the exclude button has become Include: it takes it back.
    EXPECT_EQ(window->selectedTrials(), std::vector<int64_t>{trial});
    auto* exclude = window->findChild<QPushButton*>(QStringLiteral("exclude"));
    ASSERT_NE(exclude, nullptr);
    EXPECT_EQ(exclude->text().remove(QLatin1Char('&')), QStringLiteral("Include"));
    exclude->click();
    ASSERT_TRUE(settled(window));
    EXPECT_FALSE(program.database()->trial(trial)->excluded);
    EXPECT_NEAR(window->trendPlot()->layout().baseline, before, 1e-9);
    EXPECT_FALSE(table->item(table->rowOfTrial(trial), TrialTable::DateColumn)->font().strikeOut());

    // Asked without a reason, the window says it needs one; the database refuses it too.
    EXPECT_FALSE(window->excludeTrial(trial, QStringLiteral(" ")));
    EXPECT_TRUE(window->messageText().contains(QStringLiteral("reason")))
        << window->messageText().toStdString();
    auto db = program.database();
    EXPECT_FALSE(db->excludeTrial(trial, QString()));
    EXPECT_EQ(db->failure(), StoreFailure::Invalid);
    EXPECT_FALSE(db->trial(trial)->excluded);
}

TEST_F(AthletesWindowTest, ANoteFromTheTrialMenuShowsInTheTableAndTheReportAndClears)
{
    show(anna);
    window->setTrendMetric(TestType::Countermovement, "height_takeoff_velocity_cm");
    const int64_t trial = window->trendPlot()->layout().points.back().trialId;
    ASSERT_TRUE(window->selectTrial(trial));
    QAction* note = nullptr;
    for (QAction* a : window->trialActions())
        if (a->objectName() == QLatin1String("noteTrial"))
            note = a;
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(note->isEnabled());
    auto typeNote = [&](const QString& text) {
        whenModal([=](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setText(text);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        note->trigger();
        ASSERT_TRUE(settled(window));
    };
    typeNote(QStringLiteral("new shoes, felt heavy"));
    EXPECT_EQ(program.database()->trial(trial)->notes, QStringLiteral("new shoes, felt heavy"));
    TrialTable* table = window->trialTable();
    const int last = table->columnCount() - 1;
    EXPECT_EQ(table->horizontalHeaderItem(last)->text(), QStringLiteral("Note"));
    ASSERT_NE(table->item(table->rowOfTrial(trial), last), nullptr);
    EXPECT_EQ(table->item(table->rowOfTrial(trial), last)->text(),
              QStringLiteral("new shoes, felt heavy"));
    table->scrollToItem(table->item(table->rowOfTrial(trial), last));
    shoot(window, "athletes_window_note");
    const std::string pdf = squad.tmp.file("noted.pdf");
    QString error;
    ASSERT_TRUE(window->writeReport(QString::fromStdString(pdf), error)) << error.toStdString();
    EXPECT_NE(pdfText(pdf).find("note: new shoes, felt heavy"), std::string::npos) << pdfText(pdf);

    // An empty note clears it.
    ASSERT_TRUE(window->selectTrial(trial));
    typeNote(QString());
    EXPECT_TRUE(program.database()->trial(trial)->notes.isEmpty());
    const QTableWidgetItem* cleared = table->item(table->rowOfTrial(trial), last);
    EXPECT_TRUE(cleared == nullptr || cleared->text().isEmpty());
}

TEST_F(AthletesWindowTest, MergeSaysWhatMovesInWholeWords)
{
    // Plurals as they are: four trials move; one trial moves.
    const QString question = window->mergeQuestion(anna, ben);
    EXPECT_TRUE(question.contains(QStringLiteral("Merge Ben Ott (U21) into Anna Berg (U21)?")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("4 trials of Ben Ott (U21) move to Anna Berg")))
        << question.toStdString();
    auto db = program.database();
    TrialFilter bens;
    bens.athleteId = ben;
    const auto trials = db->trials(bens);
    for (size_t i = 1; i < trials.size(); ++i)
        ASSERT_TRUE(db->assignTrial(trials[i].id, anna));
    const int64_t cara = program.athleteId(QStringLiteral("Cara Diaz"));
    ASSERT_TRUE(window->reload());
    ASSERT_TRUE(settled(window));
    const QString one = window->mergeQuestion(anna, ben);
    EXPECT_TRUE(one.contains(QStringLiteral("1 trial of Ben Ott (U21) moves to")))
        << one.toStdString();
    EXPECT_TRUE(
        window->mergeQuestion(anna, cara).contains(QStringLiteral("Cara Diaz has no trials")));

    // The list of Merge... counts the same way.
    show(anna);
    QStringList offered;
    whenModal([&](QWidget* dialog) {
        auto* box = dialog->findChild<QComboBox*>();
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        static_cast<QDialog*>(dialog)->reject();
    });
    window->findChild<QPushButton*>(QStringLiteral("merge"))->click();
    EXPECT_TRUE(offered.contains(QStringLiteral("Ben Ott (U21) - 1 trial (id %1)").arg(ben)))
        << offered.join('|').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Cara Diaz - 0 trials (id %1)").arg(cara)))
        << offered.join('|').toStdString();

    ASSERT_TRUE(window->mergeAthletes(anna, ben));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window->selectedAthlete(), anna);
    EXPECT_EQ(window->trialTable()->rowCount(), 16);
    EXPECT_EQ(window->visibleAthletes(), 2);
    EXPECT_FALSE(program.database()->athlete(ben));
}

TEST_F(AthletesWindowTest, TheRenameDialogShowsItsTitleWhole)
{
    show(ben);
    int width = 0, titleWidth = 0;
    whenModal([&](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), QStringLiteral("Rename athlete"));
        width = input->width();
        titleWidth = input->fontMetrics().horizontalAdvance(input->windowTitle());
        input->setTextValue(QStringLiteral("Benjamin Ott"));
        input->accept();
    });
    window->findChild<QPushButton*>(QStringLiteral("rename"))->click();
    // Room for the title in a larger font and the frame's buttons.
    EXPECT_GT(width, titleWidth * 1.2 + 120);
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(program.database()->athlete(ben)->name, QStringLiteral("Benjamin Ott"));
    EXPECT_EQ(window->athleteList()->currentItem()->text(0), QStringLiteral("Benjamin Ott"));
    // An empty name is refused at once.
    EXPECT_FALSE(window->renameAthlete(ben, QStringLiteral("  ")));
    EXPECT_FALSE(window->messageText().isEmpty());
}

TEST_F(AthletesWindowTest, UseForNextTestThenASimulatedTestLandsOnThatAthlete)
{
    show(anna);
    window->findChild<QPushButton*>(QStringLiteral("useForNextTest"))->click();
    EXPECT_EQ(program.state->subject.name, "Anna Berg");
    EXPECT_EQ(program.state->subject.sex, Sex::Female);
    auto* status = program.frame.findChild<QLabel*>(QStringLiteral("sessionStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Session: Anna Berg - 0 trials"));

    // A jump ends as after Power exer: present, unsaved.
    SimulatedTest sim = simulatedJump(0.35, 62.0, 999);
    ASSERT_TRUE(sim.recorded);
    program.state->test = *sim.test;
    program.state->test.startTime = kFirstDay + 100 * 86400;
    program.state->test.saved = false;
    program.state->test.dataPresent = true;
    program.state->test.idle = true;
    emit program.frame.view()->recording().finished(RecordingOwner::Measurement,
                                                    RecordingEnd::Completed);
    ASSERT_TRUE(waitUntil([&] { return program.state->test.saved; }));
    const std::string file = squad.data("Anna Berg/2026-04-15_10-00-00_jump.v42");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(status->text(), QStringLiteral("Session: Anna Berg - 1 trial"));
    // The window follows the save without being asked.
    ASSERT_TRUE(waitUntil([&] { return window->trialTable()->rowCount() == 13; }));
    ASSERT_TRUE(settled(window));
    TrialFilter filter;
    filter.athleteId = anna;
    EXPECT_EQ(program.database()->trials(filter).size(), 13u);
    shoot(&program.frame, "session_status");

    program.frame.runCommand(cmd::EndSession);
    EXPECT_FALSE(status->isVisible());
}

TEST_F(AthletesWindowTest, AnImportFromTheFileMenuShowsInTheOpenWindow)
{
    TempDir folder("tensa42-athletes-import");
    SimulatedTest sim = simulatedJump(0.33, 70.0, 4242);
    saveSimulated(folder.file("dora.v42"), subjectNamed("Dora Frey", Sex::Female), sim,
                  kFirstDay + 120 * 86400);
    const QString path = QString::fromStdString(folder.path().string());
    whenModal([path](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(typeIntoFileDialog(dlg, path));
    });
    MessageBoxAnswerer boxes;
    program.frame.runCommand(cmd::ImportFolder);
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("Added: 1")))
        << boxes.texts[0].toStdString();
    ASSERT_TRUE(waitUntil([&] { return window->visibleAthletes() == 4; }));
    ASSERT_TRUE(settled(window));
    EXPECT_FALSE(
        window->athleteList()->findItems(QStringLiteral("Dora Frey"), Qt::MatchExactly).isEmpty());
}

TEST_F(AthletesWindowTest, ItKeepsItsPlaceSizeAndSelectionForTheNextTime)
{
    show(ben);
    window->setTrendMetric(TestType::Countermovement, "peak_power_w_kg");
    const int64_t trial = window->trendPlot()->layout().points.front().trialId;
    ASSERT_TRUE(window->selectTrial(trial));
    const QRect screen = program.frame.screen()->availableGeometry();
    const QRect kept(screen.left() + 40, screen.top() + 30, 700, 450);
    window->setGeometry(kept);
    window->close();
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<AthletesWindow*>(w))
                return false;
        return true;
    }));

    window = program.openAthletes();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window->geometry(), kept);
    EXPECT_EQ(window->selectedAthlete(), ben);
    EXPECT_EQ(window->selectedTrials(), std::vector<int64_t>{trial});
    EXPECT_EQ(window->trialTable()->selectedTrials(), std::vector<int64_t>{trial});
    EXPECT_EQ(window->trendPlot()->input().selectedTrialId, trial);
    EXPECT_EQ(
        window->findChild<QComboBox*>(QStringLiteral("trendMetric"))->currentData().toString(),
        QStringLiteral("peak_power_w_kg"));

    // Kept off the screen (another screen then), it comes back onto this one.
    window->close();
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<AthletesWindow*>(w))
                return false;
        return true;
    }));
    {
        QSettings ini(squad.home() + "/tensa42.ini", QSettings::IniFormat);
        ini.setValue(QStringLiteral("athletes_window/geometry"), QRect(5000, 4000, 900, 600));
    }
    window = program.openAthletes();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(screen.contains(window->geometry()));
}

TEST_F(AthletesWindowTest, AnOverlayAlignsTheJumpsAtTakeOff)
{
    show(anna);
    TrialTable* table = window->trialTable();
    table->sortItems(TrialTable::DateColumn, Qt::AscendingOrder);
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->selectRow(0);
    table->selectRow(11);
    ASSERT_EQ(window->selectedTrials().size(), 2u);
    QString error;
    OverlayWindow* overlay = window->showOverlay(error);
    ASSERT_NE(overlay, nullptr) << error.toStdString();
    ASSERT_EQ(overlay->input().curves.size(), 2u);
    for (const OverlayCurve& c : overlay->input().curves) {
        // Take-off: the plate is loaded before and empty from the aligned sample on.
        ASSERT_GT(c.alignIndex, 300);
        const auto at = c.force.begin() + c.alignIndex;
        EXPECT_GT(*std::max_element(at - 300, at), 600.0); // the push-off before
        EXPECT_LT(*std::max_element(at, at + 100), 20.0);  // the flight after

        EXPECT_NE(c.label.find("Anna Berg"), std::string::npos);
        EXPECT_NE(c.label.find(" cm"), std::string::npos);
    }
    RecordingSurface surface;
    const OverlayLayout l = drawOverlayGraph(surface, overlay->input(), {0, 0, 800, 500});
    EXPECT_LT(l.timeMin, 0.0);
    EXPECT_GT(l.timeMax, 0.0);
    shoot(overlay, "overlay");

    // Printed: the legend names each trial by athlete, date and height.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = squad.tmp.file("overlay.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    overlay->print(printer);
    const std::string text = pdfText(pdf);
    for (const char* expected : {"Countermovement jump, aligned at take-off",
                                 "Anna Berg 2026-01-05 10:00", "Anna Berg 2026-03-16 10:05"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    overlay->close();

    // The same from the table's context menu, where every trial action is.
    QStringList actions;
    for (QAction* a : window->trialActions())
        actions << a->text().remove(QLatin1Char('&'));
    EXPECT_EQ(actions,
              (QStringList{QStringLiteral("Open in the main window"), QStringLiteral("Exclude..."),
                           QStringLiteral("Note..."), QStringLiteral("Set test type..."),
                           QStringLiteral("Assign to..."), QStringLiteral("Overlay")}));
}

TEST_F(AthletesWindowTest, ThePrintedPagesReadBackAndTheCommandLineDrawsTheSame)
{
    show(anna);
    const std::string pdf = squad.tmp.file("anna.pdf");
    QString error;
    ASSERT_TRUE(window->writeReport(QString::fromStdString(pdf), error)) << error.toStdString();
    const std::string text = pdfText(pdf);
    for (const char* expected : {"Athlete report", "Anna Berg", "Team: U21", "Countermovement jump",
                                 "Last sessions", "2026-03-16 2 ", "Flags, exclusions and notes"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // The command line's picture of the same athlete is the same picture.
    const std::string mine = squad.tmp.file("window.png"), cli = squad.tmp.file("cli.png");
    ASSERT_TRUE(window->writeReport(QString::fromStdString(mine), error)) << error.toStdString();
    const CliOutput r = runShell("TZ=UTC '" + cliPath() + "' db report --athlete 'Anna Berg' -o '" +
                                 cli + "' --database '" + squad.tmp.file("tensa42.db") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    auto bytes = [](const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_FALSE(bytes(mine).empty());
    if (const QString dir = qEnvironmentVariable("TENSA42_SHOT_DIR"); !dir.isEmpty())
        std::filesystem::copy_file(mine, dir.toStdString() + "/athlete_report.png",
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(bytes(mine) == bytes(cli));

    window->showTeamStatus(QStringLiteral("U21"), TestType::Countermovement,
                           "height_takeoff_velocity_cm");
    ASSERT_TRUE(settled(window));
    ASSERT_EQ(window->teamStatus().rows.size(), 2u);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string teamPdf = squad.tmp.file("team.pdf");
    printer.setOutputFileName(QString::fromStdString(teamPdf));
    window->printTeamPage(printer);
    const std::string team = pdfText(teamPdf);
    for (const char* expected :
         {"Team status: U21", "Anna Berg", "Ben Ott", "Countermovement jump: Jump height (cm)"})
        EXPECT_NE(team.find(expected), std::string::npos) << expected << "\n" << team;
    // The chooser names the test of each metric.
    auto* metric = window->findChild<QComboBox*>(QStringLiteral("teamStatusMetric"));
    ASSERT_NE(metric, nullptr);
    EXPECT_EQ(metric->currentText(), QStringLiteral("Countermovement jump: Jump height"));
    EXPECT_GE(metric->findText(QStringLiteral("Drop jump: RSI")), 0);
    shoot(window, "athletes_window_team");
}

TEST_F(AthletesWindowTest, SetTestTypeOffersTheFilesTypesAndTheMetricsFollow)
{
    show(anna);
    window->setTrendMetric(TestType::Countermovement, "height_takeoff_velocity_cm");
    const int64_t trial = window->trendPlot()->layout().points.back().trialId;
    ASSERT_TRUE(window->selectTrial(trial));
    QAction* setType = nullptr;
    for (QAction* a : window->trialActions())
        if (a->objectName() == QLatin1String("setTestType"))
            setType = a;
    ASSERT_NE(setType, nullptr);
    ASSERT_TRUE(setType->isEnabled());

    // A jump's file holds a power test: only the jumps are offered.
    QStringList offered;
    whenModal([&](QWidget* dialog) {
        auto* box = dialog->findChild<QComboBox*>();
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        box->setCurrentIndex(box->findText(QStringLiteral("Squat jump")));
        static_cast<QDialog*>(dialog)->accept();
    });
    setType->trigger();
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("Countermovement jump"), QStringLiteral("Squat jump")}));

    const auto stored = program.database()->trial(trial);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->testType, TestType::Squat);
    EXPECT_FALSE(stored->metrics.empty());
    // The trend of countermovement jumps no longer holds it.
    for (const TrendPlotPoint& p : window->trendPlot()->layout().points)
        EXPECT_NE(p.trialId, trial);
}

TEST_F(AthletesWindowTest, AnUnassignedTrialAssignedFromTheWindowLandsOnTheChosenAthlete)
{
    // A second Anna Berg: her next jump fits both and waits to be assigned.
    AthleteRecord twin;
    twin.name = QStringLiteral("Anna Berg");
    twin.sex = QStringLiteral("female");
    twin.team = QStringLiteral("U23");
    auto db = program.database();
    const auto twinId = db->createAthlete(twin);
    ASSERT_TRUE(twinId);
    std::filesystem::create_directories(squad.data("later"));
    SimulatedTest sim = simulatedJump(0.31, 62.0, 500);
    saveSimulated(squad.data("later/anna.v42"), subjectNamed("Anna Berg", Sex::Female), sim,
                  kFirstDay + 90 * 86400);
    ASSERT_EQ(db->importFolders({QString::fromStdString(squad.data("later"))}).unassigned, 1);
    ASSERT_TRUE(window->reload());
    ASSERT_TRUE(settled(window));

    // The user picks "Unassigned trials", its one trial, then Assign to... and the twin.
    QTreeWidget* list = window->athleteList();
    QTreeWidgetItem* unassigned = list->topLevelItem(0);
    ASSERT_EQ(unassigned->text(0), QStringLiteral("Unassigned trials (1)"));
    // It stays on top whichever way the names are sorted.
    list->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(list->topLevelItem(0), unassigned);
    list->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(list->topLevelItem(0), unassigned);
    list->sortByColumn(0, Qt::AscendingOrder);
    list->setCurrentItem(unassigned);
    ASSERT_TRUE(settled(window));
    ASSERT_EQ(window->trialTable()->rowCount(), 1);
    // By the keyboard: Tab from the list to the trials selects the trial there.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->trialTable());
    const int64_t trial = window->selectedTrials().at(0);
    QStringList offered;
    QString label;
    whenModal([&](QWidget* dialog) {
        auto* box = dialog->findChild<QComboBox*>();
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        label = qobject_cast<QInputDialog*>(dialog)->labelText();
        box->setCurrentIndex(box->findText(QStringLiteral("Anna Berg (U23) (id %1)").arg(*twinId)));
        static_cast<QDialog*>(dialog)->accept();
    });
    window->findChild<QPushButton*>(QStringLiteral("assign"))->click();
    EXPECT_EQ(offered.size(), 4) << offered.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(label, QStringLiteral("Athlete of the selected trial:"));
    ASSERT_TRUE(settled(window));

    EXPECT_EQ(db->trial(trial)->athleteId, *twinId);
    TrialFilter waiting;
    waiting.unassignedOnly = true;
    EXPECT_TRUE(db->trials(waiting).empty());
    EXPECT_NE(list->topLevelItem(0)->data(0, Qt::UserRole).toLongLong(),
              AthletesWindow::kUnassigned);
    show(*twinId);
    EXPECT_EQ(window->trialTable()->rowCount(), 1);
}

TEST_F(AthletesWindowTest, TheCommandLineTrendIsTheWindowsTrendPicture)
{
    show(anna);
    window->setTrendMetric(TestType::Countermovement, "height_takeoff_velocity_cm");
    TrendPlotWidget* trend = window->trendPlot();
    // At the command line's size, nothing selected: the command line marks no trial.
    trend->setInput(athleteTrendInput(window->history(), TestType::Countermovement,
                                      "height_takeoff_velocity_cm", SwcSettings{}));
    auto windowPicture = [&] {
        trend->resize(1000, 600);
        return trend->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto cliPicture = [&](const std::string& options) {
        const std::string png = squad.tmp.file("trend.png");
        const CliOutput r =
            runShell("TZ=UTC '" + cliPath() +
                     "' db trend --athlete 'Anna Berg' --metric height_takeoff_velocity_cm -o '" +
                     png + "' --database '" + squad.tmp.file("tensa42.db") + "'" + options);
        EXPECT_EQ(r.status, 0) << r.out;
        return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    };
    const QImage mine = windowPicture();
    ASSERT_EQ(mine.size(), QSize(1000, 600));
    EXPECT_TRUE(mine == cliPicture(""));
    if (const QString dir = qEnvironmentVariable("TENSA42_SHOT_DIR"); !dir.isEmpty())
        mine.save(dir + QStringLiteral("/trend_1000x600.png"));

    // A band given in the settings: the same picture as --swc, and as the command line's with
    // the home that keeps it.
    AnalysisSettings kept;
    kept.swc.bands["height_takeoff_velocity_cm"] = 1.0;
    trend->setInput(athleteTrendInput(window->history(), TestType::Countermovement,
                                      "height_takeoff_velocity_cm", kept.swc));
    ASSERT_DOUBLE_EQ(trend->layout().swc, 1.0);
    const QImage banded = windowPicture();
    EXPECT_FALSE(banded == mine);
    EXPECT_TRUE(banded == cliPicture(" --swc 1"));
    QString error;
    ASSERT_TRUE(saveAnalysisSettings(squad.home(), kept, error)) << error.toStdString();
    EXPECT_TRUE(banded == cliPicture(" --home '" + squad.tmp.path().string() + "'"));
}

TEST_F(AthletesWindowTest, ADoubleClickOrReturnOpensTheTrialAsOpenDoes)
{
    show(ben);
    TrialTable* table = window->trialTable();
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, TrialTable::TestColumn)->text() == QStringLiteral("Force test"))
            row = r;
    ASSERT_GE(row, 0);
    // An unsaved test in memory: the question comes first.
    program.state->test.saved = false;
    program.state->test.dataPresent = true;
    MessageBoxAnswerer boxes(QMessageBox::No);
    emit table->cellDoubleClicked(row, 0);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Data not saved. Save?")});
    EXPECT_EQ(program.paths.currentDataPath, QString::fromStdString(squad.data("ben-press.t42")));
    EXPECT_EQ(program.state->test.kind, TestKind::Force);
    EXPECT_EQ(program.state->test.startTime, kFirstDay + 86400);

    // Return on a row opens it too.
    const int jump = row == 0 ? 1 : 0;
    const auto trial = program.database()->trial(table->trialIdOfRow(jump));
    ASSERT_TRUE(trial);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    table->setFocus();
    table->setCurrentCell(jump, 0);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(program.paths.currentDataPath, program.database()->absoluteFilePath(*trial));
    EXPECT_EQ(program.state->test.kind, TestKind::Power);
}

} // namespace

// Esc on an open drop-down closes the drop-down alone; Esc on the window closes the window.
TEST_F(AthletesWindowTest, EscClosesAnOpenDropDownFirstThenTheWindow)
{
    QComboBox* team = window->teamFilter();
    window->activateWindow();
    team->setFocus();
    team->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // As the window system sends it: to the drop-down's own window.
    QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(window->isVisible());
    QPointer<AthletesWindow> open(window);
    QTest::keyClick(team, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }));
}
