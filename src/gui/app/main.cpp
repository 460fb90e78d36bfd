// tensa42: the force plate measurement program.

#include "core/model/app_state.h"
#include "gui/app/main_window.h"
#include "gui/app/application.h"
#include "core/datafiles/safe_file.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    (void)!write(signalPipe[1], &byte, 1);
}

// Ctrl+C in the terminal, a closed terminal and a polite kill end the program like its Exit
// command, so the link is closed and the configuration written; as nobody may be there to answer,
// an unsaved test is kept in a new file instead of being asked about.
void quitOnTerminationSignals(Application& app)
{
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [&app] {
        char byte = 0;
        (void)!read(signalPipe[0], &byte, 1);
        // During start-up the event loop has not run yet and would miss the quit below.
        app.requestEnd();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<MainWindow*>(window))
                frame->closeWithoutQuestions();
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal too, unless the program was started to outlive it (nohup).
    struct sigaction hangup = {};
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tensa42"));
    QApplication::setOrganizationName(QStringLiteral("Sarvatek"));
    QApplication::setDesktopFileName(QStringLiteral("tensa42"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::puts("Usage: tensa42 [--home DIR] [--simulate] [--port-map COM1=DEVICE,...]\n"
                  "\n"
                  "  --home DIR       keep tensa42.cfg and the DATA folder in DIR\n"
                  "  --simulate       run on the built-in plate simulator\n"
                  "  --port-map MAP   where the serial ports are, e.g. COM1=/dev/ttyUSB0\n"
                  "                   (also from the environment variable TENSA42_PORT_MAP)");
        return 0;
    }
    StartOptions options;
    QString error;
    if (!parseStartOptions(arguments, options, &error)) {
        std::fprintf(stderr, "tensa42: %s (see --help)\n", qPrintable(error));
        return 2;
    }

    ignoreFileSizeSignal();
    Application app(appState());
    quitOnTerminationSignals(app);
    if (!app.initInstance(options, QApplication::applicationDirPath()))
        return 1;
    const int rc = app.endRequested() ? 0 : QApplication::exec();
    app.exitInstance();
    return rc;
}
