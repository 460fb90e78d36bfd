// Setup → Analysis settings… in the program, driven as a user does: the home's settings make
// the jump analysis, its phase marks and the trial a save adds to the database; a change
// through the dialog refreshes the report and may analyse the stored trials again; the athletes
// window and the command-line tool show the same team status with the home's band.

#include "cli/run_cli.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "core/reports/report_table.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/dialogs/analysis_settings_dialog.h"
#include "gui/features/athletes_window.h"
#include "gui/features/program_store.h"
#include "gui/features/report_list.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/command_table.h"
#include "store/analysis_settings.h"
#include "store/store_fixtures.h"
#include "store/store_home.h"

#include "../app/modal_helpers.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct Program
{
    Program()
    {
        paths.programDirectory = home();
        paths.dataDirectory = QString::fromStdString(tmp.file("DATA"));
        std::filesystem::create_directory(tmp.file("DATA"));
        frame.show();
    }
    QString home() const { return QString::fromStdString(tmp.path().string()); }

    // Keeps the settings in the home, as if they were there at the program's start.
    void keep(const AnalysisSettings& s)
    {
        QString error;
        ASSERT_TRUE(saveAnalysisSettings(home(), s, error)) << error.toStdString();
        ProgramHome resolved;
        ASSERT_TRUE(resolveProgramHome(home(), QString(), resolved, error)) << error.toStdString();
        store->setHome(resolved);
    }

    bool settled() const
    {
        return waitUntil([this] { return store->worker()->pendingJobs() == 0; });
    }

    // Setup → Analysis settings…: types text into the field of key and presses OK.
    void changeSetting(const QString& key, const QString& text)
    {
        whenModal([key, text](QWidget* w) {
            auto* dlg = dynamic_cast<AnalysisSettingsDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->field(key)->setText(text);
            dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        frame.runCommand(cmd::AnalysisSettings);
    }

    std::string footer()
    {
        return frame.findChild<ReportList*>(QStringLiteral("reportList"))->report().footer();
    }

    std::vector<TrialRecord> trials()
    {
        StoreService service(store->home());
        EXPECT_TRUE(service.open(StoreService::Access::Read)) << service.error().toStdString();
        return service.trials(TrialFilter());
    }

    TempDir tmp{"tensa42-settings-ui"};
    std::unique_ptr<ProgramStore> store = openProgramStore(home());
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link, *store};
};

TEST(AnalysisSettingsCommand, InTheSetupMenuWithItsStatusText)
{
    Program p;
    QAction* action = p.frame.commands()->action(cmd::AnalysisSettings);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("&Analysis settings..."));
    EXPECT_FALSE(action->statusTip().isEmpty());
    bool inSetup = false;
    for (QAction* menu : p.frame.menuBar()->actions())
        if (menu->text() == QStringLiteral("Setup") && menu->menu())
            inSetup = menu->menu()->actions().contains(action);
    EXPECT_TRUE(inSetup);
}

TEST(AnalysisSettingsCommand, TheHomesSettingsMakeTheReportAndTheStoredTrial)
{
    Program p;
    AnalysisSettings s;
    s.analysis.onsetSds = 8.0;
    p.keep(s);
    SimulatedTest sim = simulatedJump(0.3, 70.0, 7);
    ASSERT_TRUE(sim.recorded);
    p.state->test = *sim.test;
    p.state->test.saved = false;
    p.state->test.dataPresent = true;
    p.state->subject.name = "Ana Lind";

    p.frame.runCommand(cmd::JumpAnalysis);
    EXPECT_NE(p.footer().find("onset_sd 8,"), std::string::npos) << p.footer();
    // The curve graph marks the onset the report found.
    AnalysisOptions eight;
    eight.onsetSds = 8.0;
    const int32_t onset = analyzeJump(p.state->test, eight).phases.onset;
    ASSERT_NE(onset, kNoIndex);
    bool marked = false;
    for (const PhaseMark& m : p.frame.view()->display().phases)
        marked = marked || (std::string(m.label) == "onset" && m.index == onset);
    EXPECT_TRUE(marked);

    // Saved: the database keeps the trial with the same settings.
    MessageBoxAnswerer boxes(QMessageBox::Yes);
    p.paths.currentDataPath.clear();
    const QString path = QString::fromStdString(p.tmp.file("DATA/ana.v42"));
    whenModal([path](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(typeIntoFileDialog(dlg, path)) << path.toStdString();
    });
    p.frame.runCommand(cmd::Save);
    ASSERT_TRUE(p.settled());
    auto stored = p.trials();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].analysisSettings.contains(QStringLiteral("onset_sd=8;")))
        << stored[0].analysisSettings.toStdString();

    // Changed in the dialog: the report shown follows; the stored trial is analysed again
    // when the user agrees.
    p.frame.runCommand(cmd::JumpAnalysis);
    boxes.texts.clear();
    p.changeSetting(QStringLiteral("onset_sd"), QStringLiteral("6"));
    EXPECT_NE(p.footer().find("onset_sd 6,"), std::string::npos) << p.footer();
    // Counted and analysed again on the worker: the question and the result come after.
    ASSERT_TRUE(waitUntil([&] { return boxes.texts.size() == 2; }))
        << boxes.texts.join('\n').toStdString();
    ASSERT_TRUE(p.settled());
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("1 of the database's trials")))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(boxes.texts[1], QStringLiteral("Analysed again: 1"));
    stored = p.trials();
    EXPECT_TRUE(stored[0].analysisSettings.contains(QStringLiteral("onset_sd=6;")))
        << stored[0].analysisSettings.toStdString();
    EXPECT_EQ(loadAnalysisSettings(p.home()).analysis.onsetSds, 6.0);
    EXPECT_EQ(p.store->home().settings.analysis.onsetSds, 6.0);

    // The analyses' take-off threshold; the h-calcul keeps its fixed one.
    p.changeSetting(QStringLiteral("takeoff_threshold_n"), QStringLiteral("30"));
    EXPECT_EQ(p.state->settings.takeoffThreshold, 20);
    EXPECT_NE(p.footer().find("takeoff_threshold_n 30,"), std::string::npos) << p.footer();
}

TEST(AnalysisSettingsCommand, TheAthletesWindowAndTheCommandLineShowTheSameTeamStatus)
{
    Program p;
    SquadFolder squad;
    AnalysisSettings s;
    s.swc.bands["height_takeoff_velocity_cm"] = 1.0;
    p.keep(s);
    auto db = [&](const std::string& args) {
        return runShell("TZ=UTC LC_ALL=C " + shellQuoted(cliPath()) + " db " + args + " --home " +
                        shellQuoted(p.tmp.path().string()));
    };
    ASSERT_EQ(db("import " + shellQuoted(squad.dir.path().string())).status, 1);

    p.frame.runCommand(cmd::Athletes);
    AthletesWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<AthletesWindow*>(w); a && a->isVisible())
            window = a;
    ASSERT_NE(window, nullptr);
    const std::string metric = "height_takeoff_velocity_cm";
    auto agree = [&](const char* expected) {
        window->showTeamStatus(std::nullopt, TestType::Countermovement, metric);
        ASSERT_TRUE(waitUntil([&] { return !window->busy(); }));
        const CliOutput cli = db("team --format csv --metric " + metric);
        const TeamStatus& status = window->teamStatus();
        ASSERT_EQ(status.rows.size(), 2u);
        for (const TeamRow& row : status.rows) {
            const char* shown = row.change.mark == ChangeMark::Better  ? "better"
                                : row.change.mark == ChangeMark::Worse ? "worse"
                                                                       : "within";
            EXPECT_STREQ(shown, expected) << row.athlete;
            EXPECT_NE(cli.out.find(row.athlete + "," + historyDate(row.latestTime) + ","),
                      std::string::npos);
            const size_t line = cli.out.find(row.athlete + ",");
            EXPECT_NE(cli.out.find(std::string(",") + shown + ",", line), std::string::npos)
                << cli.out;
        }
    };
    // Both jumped about 2 cm higher than before: beyond a band of 1 cm, within one of 5 cm.
    agree("better");
    MessageBoxAnswerer boxes;
    p.changeSetting(QStringLiteral("swc_height_takeoff_velocity_cm"), QStringLiteral("5"));
    agree("within");
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

} // namespace
