// The athlete database in the program, driven as a user does: a save adds its trial, a save
// while the database is away keeps the file and says so once, File → Import folder… and
// Setup → Database….

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "core/datafiles/data_file.h"
#include "core/sim/simulated_test.h"
#include "gui/app/main_window.h"
#include "gui/dialogs/database_dialog.h"
#include "gui/features/database_commands.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/command_table.h"
#include "store/athlete_store.h"
#include "store/store_home.h"

#include "../app/modal_helpers.h"
#include "temp_dir.h"

#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

struct Window
{
    Window()
    {
        paths.programDirectory = home();
        paths.dataDirectory = QString::fromStdString(tmp.file("DATA"));
        std::filesystem::create_directory(tmp.file("DATA"));
        frame.show();
    }
    QString home() const { return QString::fromStdString(tmp.path().string()); }
    std::string data(const std::string& name) const { return tmp.file("DATA/" + name); }

    // A jump recorded from the plate model, as after Power exer.
    void recordJump(const char* name, uint64_t seed)
    {
        SimulatedTestOptions options;
        options.seed = seed;
        SimulatedTest sim =
            simulateTest({Activity::stand(70.0, 4.5), Activity::countermovementJump(0.3),
                          Activity::stand(0.0, 1.0)},
                         options);
        ASSERT_TRUE(sim.recorded);
        state->test = *sim.test;
        state->test.saved = false;
        state->test.dataPresent = true;
        state->test.startTime = 1788264000 + static_cast<int32_t>(seed);
        state->subject.name = name;
    }

    void saveAs(const QString& name)
    {
        // Typed as a user types it: the dialog proposes a name of its own once it has read the
        // folder. What is saved where is file_commands_test's subject; here no earlier file is
        // proposed, so the folder's reading cannot select one over the typed name.
        paths.currentDataPath.clear();
        const QString path = QString::fromStdString(data(name.toStdString() + ".v42"));
        whenModal([path](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(typeIntoFileDialog(dlg, path)) << path.toStdString();
        });
        frame.runCommand(cmd::Save);
    }

    std::vector<TrialRecord> trials()
    {
        AthleteStore store;
        EXPECT_TRUE(store.open(defaultDatabaseLocation(home()))) << store.error().toStdString();
        return store.trials(TrialFilter());
    }

    TempDir tmp{"tensa42-db-ui"};
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link};
};

TEST(DatabaseCommands, ASaveAddsItsTrial)
{
    Window w;
    w.recordJump("Ana Lind", 1);
    MessageBoxAnswerer boxes;
    w.saveAs(QStringLiteral("ana"));
    ASSERT_TRUE(std::filesystem::exists(w.data("ana.v42")));
    const auto trials = w.trials();
    ASSERT_EQ(trials.size(), 1u);
    EXPECT_EQ(trials[0].athleteName, QStringLiteral("Ana Lind"));
    EXPECT_EQ(trials[0].filePath, QStringLiteral("ana.v42")); // inside the data folder
    EXPECT_EQ(trials[0].kind, QStringLiteral("power"));
    EXPECT_FALSE(trials[0].metrics.empty());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();

    // Saving the same recording again under another name adds nothing.
    w.saveAs(QStringLiteral("ana-again"));
    EXPECT_TRUE(std::filesystem::exists(w.data("ana-again.v42")));
    EXPECT_EQ(w.trials().size(), 1u);
}

TEST(DatabaseCommands, ASaveWhileTheDatabaseIsAwayKeepsTheFileAndSaysSoOnce)
{
    Window w;
    QString error;
    ASSERT_TRUE(
        setConfiguredDatabase(w.home(),
                              QStringLiteral("postgresql://tensa42@/x?host=%1&connect_timeout=1")
                                  .arg(QString::fromStdString(w.tmp.file("no-server"))),
                              error));
    MessageBoxAnswerer boxes;
    w.recordJump("Ana Lind", 1);
    w.saveAs(QStringLiteral("first"));
    w.recordJump("Ana Lind", 2);
    w.saveAs(QStringLiteral("second"));
    EXPECT_TRUE(std::filesystem::exists(w.data("first.v42")));
    EXPECT_TRUE(std::filesystem::exists(w.data("second.v42")));
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('\n').toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QString::fromStdString(w.data("first.v42"))));
    EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("not yet in the database")));
    EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("db sync")));
    EXPECT_EQ(pendingRecordings(w.home()).size(), 2);

    // The next start finds the database back and adds them, each once.
    ASSERT_TRUE(setConfiguredDatabase(w.home(), QString(), error));
    addPendingRecordingsToDatabase(w.paths);
    EXPECT_EQ(w.trials().size(), 2u);
    EXPECT_TRUE(pendingRecordings(w.home()).isEmpty());
    addPendingRecordingsToDatabase(w.paths);
    EXPECT_EQ(w.trials().size(), 2u);
}

TEST(DatabaseCommands, ImportFolderFromTheFileMenu)
{
    Window w;
    TempDir folder("tensa42-db-import");
    for (uint64_t k = 1; k <= 3; ++k) {
        w.recordJump(k == 3 ? "Bo Ek" : "Ana Lind", k);
        SubjectInfo subject = w.state->subject;
        ASSERT_TRUE(
            saveTestFile(folder.file("t" + std::to_string(k) + ".v42"), subject, w.state->test).ok);
    }
    std::ofstream(folder.file("broken.t42")) << "no";
    const QString path = QString::fromStdString(folder.path().string());
    whenModal([path](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(typeIntoFileDialog(dlg, path));
    });
    MessageBoxAnswerer boxes;
    w.frame.runCommand(cmd::ImportFolder);
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("Added: 3\nAlready there: 0\nRefused: 1")))
        << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("broken.t42")));
    EXPECT_EQ(w.trials().size(), 3u);
    EXPECT_TRUE(w.frame.commands()->action(cmd::ImportFolder)->isEnabled());
}

TEST(DatabaseCommands, SetupDatabaseTestsTheConnectionBeforeKeepingIt)
{
    Window w;
    const QString team = QString::fromStdString(w.tmp.file("team.db"));
    QStringList statuses;
    whenModal([&](QWidget* dialog) {
        auto* dlg = dynamic_cast<DatabaseDialog*>(dialog);
        ASSERT_NE(dlg, nullptr);
        struct Attempt
        {
            QString text;
            const char* said;
        };
        const Attempt refused[] = {
            {QStringLiteral("postgresql://me:secret@host/db"), "password"},
            {QString::fromStdString(w.tmp.file("no/such/dir.db")), "does not exist"},
        };
        for (const Attempt& a : refused) {
            dlg->locationEdit()->setText(a.text);
            dlg->accept();
            EXPECT_TRUE(dlg->isVisible()) << a.text.toStdString();
            EXPECT_TRUE(dlg->statusText().contains(QLatin1String(a.said)))
                << dlg->statusText().toStdString();
        }
        dlg->locationEdit()->setText(team);
        dlg->accept();
        EXPECT_FALSE(dlg->isVisible()) << dlg->statusText().toStdString();
    });
    w.frame.runCommand(cmd::DatabaseSetup);
    EXPECT_EQ(configuredDatabase(w.home()), team);
    EXPECT_FALSE(readFileBytes(w.tmp.file("tensa42.ini")).find("secret") != std::string::npos);

    // Saves now go to the team's file.
    w.recordJump("Ana Lind", 4);
    w.saveAs(QStringLiteral("to-team"));
    AthleteStore store;
    DatabaseLocation location;
    QString error;
    ASSERT_TRUE(parseDatabaseLocation(team, location, error));
    ASSERT_TRUE(store.open(location));
    EXPECT_EQ(store.trials(TrialFilter()).size(), 1u);
}

} // namespace
