// Start-up and exit of the program in a home directory of its own.

#include "core/acquisition/device_link.h"
#include "core/measurement/configuration.h"
#include "gui/app/application.h"
#include "gui/app/main_window.h"
#include "modal_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

const QString kNoFile = QStringLiteral("Error opening file 'tensa42.cfg' make new calibration!");
const QString kWarning = QStringLiteral("Warning - make new calibration!");

struct Started
{
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    std::unique_ptr<Application> app;
    QStringList messages;
};

std::unique_ptr<Started> start(const QString& home)
{
    auto s = std::make_unique<Started>();
    s->app = std::make_unique<Application>(*s->state);
    MessageBoxAnswerer answerer;
    StartOptions options;
    options.home = home;
    EXPECT_TRUE(s->app->initInstance(options, QDir::tempPath()));
    s->messages = answerer.texts;
    return s;
}

} // namespace

TEST(StartUp, FirstStartSecondStartAndTheFileWrittenAtExit)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        auto first = start(home.path());
        EXPECT_EQ(first->messages, QStringList{kNoFile});
        EXPECT_TRUE(QDir(home.filePath(QStringLiteral("DATA"))).exists());
        EXPECT_EQ(first->state->calibration, Calibration{});
        ASSERT_NE(first->app->frame(), nullptr);
        EXPECT_EQ(first->app->frame()->windowTitle(), "Sarvatek - tensa42");
        EXPECT_EQ(first->app->paths().configPath, home.filePath(QStringLiteral("tensa42.cfg")));
        first->state->settings.forceGradientGraphics = GradientGraphics::Off;
        first->state->settings.displayPeakValues = 0;
        first->app->exitInstance();
    }
    EXPECT_EQ(QFile(home.filePath(QStringLiteral("tensa42.cfg"))).size(), 132);
    {
        // Gain 1.0 is still the uncalibrated default.
        auto second = start(home.path());
        EXPECT_EQ(second->messages, QStringList{kWarning});
        EXPECT_EQ(second->state->settings.forceGradientGraphics, GradientGraphics::Off);
        EXPECT_EQ(second->state->settings.displayPeakValues, 1); // not kept in the file
        second->state->calibration.gain = 1.25f;
        second->app->exitInstance();
    }
    auto third = start(home.path());
    EXPECT_TRUE(third->messages.isEmpty());
    EXPECT_FLOAT_EQ(third->state->calibration.gain, 1.25f);
}

TEST(StartUp, AnIncompatibleFileWarnsTwiceAndKeepsTheDefaults)
{
    QTemporaryDir home;
    QFile file(home.filePath(QStringLiteral("tensa42.cfg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes(132, '\x7f');
    bytes.replace(0, 12, "Other_V9.9xx");
    file.write(bytes);
    file.close();
    auto s = start(home.path());
    EXPECT_EQ(s->messages, (QStringList{kWarning, QStringLiteral("Incompatible data")}));
    EXPECT_EQ(s->state->settings, AppSettings{});
    EXPECT_EQ(s->state->calibration, Calibration{});
}

// A value of the home's analysis settings that cannot be used is said at the start; the
// h-calcul keeps its fixed flight threshold whatever the analyses use.
TEST(StartUp, TheHomesAnalysisSettingsAreReadAndTheirFaultsSaid)
{
    QTemporaryDir home;
    {
        QSettings ini(home.filePath(QStringLiteral("tensa42.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("analysis/takeoff_threshold_n"), QStringLiteral("30"));
        ini.setValue(QStringLiteral("analysis/onset_sd"), QStringLiteral("99"));
    }
    auto s = start(home.path());
    EXPECT_EQ(s->state->settings.takeoffThreshold, 20);
    ASSERT_EQ(s->messages.size(), 2) << s->messages.join('\n').toStdString();
    EXPECT_EQ(s->messages[0], kNoFile);
    EXPECT_TRUE(s->messages[1].contains(QStringLiteral("[analysis] onset_sd: '99'")))
        << s->messages[1].toStdString();
}

TEST(StartUp, CommandLineOptions)
{
    StartOptions o;
    QString error;
    EXPECT_TRUE(parseStartOptions({"--home", "/x", "--simulate", "data.t42"}, o, &error));
    EXPECT_EQ(o.home, "/x");
    EXPECT_TRUE(o.simulate);
    StartOptions p;
    EXPECT_TRUE(parseStartOptions({"--port-map=COM1=/dev/ttyUSB0"}, p, &error));
    EXPECT_EQ(p.portMap, "COM1=/dev/ttyUSB0");
    EXPECT_FALSE(parseStartOptions({"--bogus"}, p, &error));
    EXPECT_FALSE(parseStartOptions({"--home"}, p, &error));
}

// True once the process catches sig, read from the kernel's view of its signal handlers.
bool catchesSignal(qint64 pid, int sig)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

TEST(StartUp, TerminationSignalsEndTheProgramLikeExitEvenDuringTheStartMessages)
{
#ifndef TENSA42_PROGRAM_PATH
    GTEST_SKIP() << "built without the program";
#else
    const QString program = QStringLiteral(TENSA42_PROGRAM_PATH);
    struct Case
    {
        const char* what;
        int sig;
        bool calibrated; // else the start-up message waits for OK
    };
    for (const Case& c : {Case{"terminal closed at the first start", SIGHUP, false},
                          Case{"kill during the start message", SIGTERM, false},
                          Case{"kill with the window up", SIGTERM, true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("tensa42.cfg"));
        if (c.calibrated) {
            ASSERT_TRUE(
                saveConfiguration(config.toStdString(), AppSettings{}, Calibration{103.0f, 1.25f}));
        }
        QProcess process;
        // A test runner started with nohup would pass on an ignored SIGHUP, which the program
        // rightly keeps.
        process.setChildProcessModifier([] { std::signal(SIGHUP, SIG_DFL); });
        process.start(program, {QStringLiteral("--home"), home.path()});
        ASSERT_TRUE(process.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (!catchesSignal(process.processId(), c.sig) && clock.elapsed() < 10000)
            QThread::msleep(20);
        if (c.calibrated)
            QThread::msleep(500); // into the event loop
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), c.sig), 0);
        ASSERT_TRUE(process.waitForFinished(10000)) << "still running";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(config)) << "the configuration is written as at Exit";
    }
#endif
}
