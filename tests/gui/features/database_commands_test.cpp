// The athlete database in the program, driven as a user does: a save adds its trial, a save
// while the database is away keeps the file and says so once, and never freezes the window,
// File → Import folder… and Setup → Database…. The database work runs on the program's store
// worker; the tests wait for it as a user would.

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "core/datafiles/data_file.h"
#include "core/sim/simulated_test.h"
#include "core/sim/simulated_trace.h"
#include "gui/app/main_window.h"
#include "gui/dialogs/database_dialog.h"
#include "gui/dialogs/export_options_dialog.h"
#include "gui/features/database_commands.h"
#include "gui/features/program_store.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/command_table.h"
#include "store/silent_server.h"
#include "store/store_home.h"

#include "../app/modal_helpers.h"
#include "temp_dir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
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

    // Chooses the home's database and resolves the home again, as Setup → Database… does.
    void useDatabase(const QString& text)
    {
        QString error;
        ASSERT_TRUE(setConfiguredDatabase(home(), text, error)) << error.toStdString();
        ProgramHome resolved;
        ASSERT_TRUE(resolveProgramHome(home(), QString(), resolved, error)) << error.toStdString();
        store->setHome(resolved);
    }

    // Waits until the worker has done what it was asked.
    bool settled() const
    {
        return waitUntil([this] { return store->worker()->pendingJobs() == 0; });
    }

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
        StoreService service(store->home());
        EXPECT_TRUE(service.open(StoreService::Access::Read)) << service.error().toStdString();
        return service.trials(TrialFilter());
    }

    TempDir tmp{"tensa42-db-ui"};
    std::unique_ptr<ProgramStore> store = openProgramStore(home());
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link, *store};
};

TEST(DatabaseCommands, ASaveAddsItsTrial)
{
    Window w;
    w.recordJump("Ana Lind", 1);
    MessageBoxAnswerer boxes;
    w.saveAs(QStringLiteral("ana"));
    ASSERT_TRUE(std::filesystem::exists(w.data("ana.v42")));
    ASSERT_TRUE(w.settled());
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
    ASSERT_TRUE(w.settled());
    EXPECT_EQ(w.trials().size(), 1u);
}

TEST(DatabaseCommands, ASaveWhileTheDatabaseIsAwayKeepsTheFileAndSaysSoOnce)
{
    Window w;
    w.useDatabase(QStringLiteral("postgresql://tensa42@/x?host=%1&connect_timeout=1")
                      .arg(QString::fromStdString(w.tmp.file("no-server"))));
    MessageBoxAnswerer boxes;
    w.recordJump("Ana Lind", 1);
    w.saveAs(QStringLiteral("first"));
    w.recordJump("Ana Lind", 2);
    w.saveAs(QStringLiteral("second"));
    ASSERT_TRUE(w.settled());
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(std::filesystem::exists(w.data("first.v42")));
    EXPECT_TRUE(std::filesystem::exists(w.data("second.v42")));
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('\n').toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QString::fromStdString(w.data("first.v42"))));
    EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("not yet in the database")));
    EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("db sync")));
    EXPECT_EQ(pendingRecordings(w.home()).size(), 2);

    // The next start finds the database back and adds them, each once.
    w.useDatabase(QString());
    addPendingRecordingsToDatabase(*w.store);
    ASSERT_TRUE(w.settled());
    EXPECT_EQ(w.trials().size(), 2u);
    EXPECT_TRUE(pendingRecordings(w.home()).isEmpty());
    addPendingRecordingsToDatabase(*w.store);
    ASSERT_TRUE(w.settled());
    EXPECT_EQ(w.trials().size(), 2u);
}

// The server takes the connection and never answers (stopped, or a network that swallows the
// packets): the save returns at once, the window goes on working while the worker waits out the
// connect timeout, and then the file waits in the pending list and the user is told where it is.
TEST(DatabaseCommands, ASaveWhileTheServerDoesNotAnswerLeavesTheWindowResponsive)
{
    Window w;
    TempDir socketDir("t42-silent");
    SilentServer server(socketDir.path().string());
    ASSERT_TRUE(server.listening());
    w.useDatabase(server.url(2));
    MessageBoxAnswerer boxes;
    w.recordJump("Ana Lind", 3);
    w.saveAs(QStringLiteral("silent"));
    ASSERT_TRUE(std::filesystem::exists(w.data("silent.v42")));
    // The window's own timer keeps firing while the save waits for the server.
    int ticksWhilePending = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (w.store->worker()->pendingJobs() > 0)
            ++ticksWhilePending;
    });
    timer.start(10);
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }, 30000));
    EXPECT_GT(ticksWhilePending, 2);
    EXPECT_TRUE(w.frame.isEnabled());
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('\n').toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QString::fromStdString(w.data("silent.v42"))));
    EXPECT_EQ(pendingRecordings(w.home()),
              QStringList{QString::fromStdString(w.data("silent.v42"))});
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
    for (const QProgressDialog* progress : w.frame.findChildren<QProgressDialog*>())
        EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(w.frame.commands()->action(cmd::ImportFolder)->isEnabled());
}

// A folder of exports that do not say their rate: asked once for the folder, with the reader's
// message, and kept for its next import when the user wants.
TEST(DatabaseCommands, ImportFolderAsksWhatTheExportsLeaveOpenAndKeepsIt)
{
    Window w;
    TempDir folder("tensa42-db-import-exports");
    for (uint64_t k = 1; k <= 2; ++k) {
        TraceSimOptions o;
        o.rateHz = 1200;
        o.seed = k;
        const SimulatedTrace sim = simulateTrace(
            {Activity::stand(70.0, 2.0), Activity::squatJump(0.25), Activity::stand(70.0, 1.0)}, o);
        writeFileBytes(folder.file("sj" + std::to_string(k) + ".txt"), traceText(sim.trace, false));
    }
    const QString path = QString::fromStdString(folder.path().string());
    QString told;
    bool keepOffered = false;
    whenModal([path, &told, &keepOffered](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(typeIntoFileDialog(dlg, path));
        whenModal([&told, &keepOffered](QWidget* asked) {
            ASSERT_EQ(asked->objectName(), "exportOptionsDialog");
            told = asked->findChild<QLabel*>(QStringLiteral("exportMessage"))->text();
            asked->findChild<QLineEdit*>(QStringLiteral("exportRate"))
                ->setText(QStringLiteral("1200"));
            auto* test = asked->findChild<QComboBox*>(QStringLiteral("exportTest"));
            ASSERT_NE(test, nullptr);
            test->setCurrentIndex(test->findText(QStringLiteral("Squat jump")));
            auto* keep = asked->findChild<QCheckBox*>(QStringLiteral("exportKeep"));
            ASSERT_NE(keep, nullptr);
            keepOffered = keep->isChecked();
            static_cast<QDialog*>(asked)->accept();
        });
    });
    MessageBoxAnswerer boxes;
    w.frame.runCommand(cmd::ImportFolder);
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(told.contains(QLatin1String("2 of the 2 exports"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String("sj1.txt"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String("the rate is not known; give the Sample rate")))
        << told.toStdString();
    EXPECT_TRUE(keepOffered);
    EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("Added: 2\nAlready there: 0\nRefused: 0")))
        << boxes.texts[0].toStdString();
    const auto trials = w.trials();
    ASSERT_EQ(trials.size(), 2u);
    for (const TrialRecord& t : trials)
        EXPECT_EQ(t.testType, TestType::Squat);
    const std::string kept = readFileBytes(folder.file("tensa42-exports.ini"));
    EXPECT_NE(kept.find("\nrate=1200\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\ntest=sj\n"), std::string::npos) << kept;

    // The next import of the folder reads it by what was kept: nothing is asked.
    writeFileBytes(folder.file("sj3.txt"), readFileBytes(folder.file("sj1.txt")) + "0\n");
    // Should anything be asked, it is answered by Cancel, so the test does not wait.
    const DialogCanceller askedAgain("exportOptionsDialog");
    whenModal([path](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(typeIntoFileDialog(dlg, path));
    });
    boxes.texts.clear();
    w.frame.runCommand(cmd::ImportFolder);
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_FALSE(askedAgain.seen);
    EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("Added: 1\nAlready there: 2\nRefused: 0")))
        << boxes.texts[0].toStdString();
}

// The reader speaks of the command line's options; the dialog names its own fields.
TEST(DatabaseCommands, TheExportQuestionsNameTheDialogsFields)
{
    const std::pair<const char*, const char*> cases[] = {
        {"the rate is not known; give --rate HZ", "the rate is not known; give the Sample rate"},
        {"3 and 4 are forces; give --plates 3,4 when they are a left and a right plate, "
         "--column N for one of them, or --trial N when they are trials side by side",
         "3 and 4 are forces; give Two plates (3,4) when they are a left and a right plate, "
         "a Force column for one of them, or a Trial when they are trials side by side"},
        {"no column is named as a force; give --column NAME|N",
         "no column is named as a force; give a Force column"},
        {"values up to 900 (kN?); give --unit N|kN|kgf|lbf",
         "values up to 900 (kN?); give the Unit"},
        {"--plates: column 2 is in both plates", "Two plates: column 2 is in both plates"},
        {"a plain message", "a plain message"},
    };
    for (const auto& [reader, shown] : cases)
        EXPECT_EQ(inFieldWords(QString::fromUtf8(reader)).toStdString(), shown);
}

TEST(DatabaseCommands, SetupDatabaseTestsTheConnectionBeforeKeepingIt)
{
    Window w;
    const QString team = QString::fromStdString(w.tmp.file("team.db"));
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
            EXPECT_TRUE(waitUntil([&] { return !dlg->testing(); }));
            EXPECT_TRUE(dlg->isVisible()) << a.text.toStdString();
            EXPECT_TRUE(dlg->statusText().contains(QLatin1String(a.said)))
                << dlg->statusText().toStdString();
        }
        // A new file: the test creates nothing, the first save makes it.
        dlg->locationEdit()->setText(team);
        dlg->accept();
        EXPECT_TRUE(waitUntil([&] { return !dlg->isVisible(); }))
            << dlg->statusText().toStdString();
    });
    w.frame.runCommand(cmd::DatabaseSetup);
    EXPECT_EQ(configuredDatabase(w.home()), team);
    EXPECT_EQ(w.store->home().database.text, team);
    EXPECT_FALSE(std::filesystem::exists(team.toStdString()));
    EXPECT_FALSE(readFileBytes(w.tmp.file("tensa42.ini")).find("secret") != std::string::npos);

    // Saves now go to the team's file.
    w.recordJump("Ana Lind", 4);
    w.saveAs(QStringLiteral("to-team"));
    ASSERT_TRUE(w.settled());
    DatabaseLocation location;
    QString error;
    ASSERT_TRUE(parseDatabaseLocation(team, location, error));
    ProgramHome teamHome = w.store->home();
    teamHome.database = location;
    StoreService service(teamHome);
    ASSERT_TRUE(service.open(StoreService::Access::Read)) << service.error().toStdString();
    EXPECT_EQ(service.trials(TrialFilter()).size(), 1u);

    // A server that does not answer: the dialog says it is connecting and stays usable.
    TempDir socketDir("t42-silent");
    SilentServer server(socketDir.path().string());
    ASSERT_TRUE(server.listening());
    QString during;
    bool answered = false;
    whenModal([&](QWidget* dialog) {
        auto* dlg = dynamic_cast<DatabaseDialog*>(dialog);
        ASSERT_NE(dlg, nullptr);
        dlg->locationEdit()->setText(server.url(2));
        QObject::connect(dlg, &DatabaseDialog::tested, [&](bool usable) {
            answered = true;
            EXPECT_FALSE(usable);
        });
        EXPECT_TRUE(dlg->testConnection());
        during = dlg->statusText();
        EXPECT_TRUE(dlg->testing());
        EXPECT_TRUE(waitUntil([&] { return answered; }, 30000));
        dlg->reject();
    });
    w.frame.runCommand(cmd::DatabaseSetup);
    EXPECT_TRUE(during.startsWith(QStringLiteral("Connecting to"))) << during.toStdString();
    EXPECT_TRUE(answered);
    EXPECT_EQ(configuredDatabase(w.home()), team);
}

} // namespace
