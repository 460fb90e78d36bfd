// tensa42: the force plate measurement program.

#include "core/datafiles/safe_file.h"
#include "core/model/app_state.h"
#include "core/version.h"
#include "gui/app/application.h"
#include "gui/app/main_window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>

#include <csignal>
#include <cstdio>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kHelp[] = "Usage: tensa42 [--home DIR] [--simulate] [--port-map COM1=DEVICE,...]\n"
                     "\n"
                     "  --home DIR       keep tensa42.cfg and the DATA folder in DIR\n"
                     "  --simulate       run on the built-in plate simulator\n"
                     "  --port-map MAP   where the serial ports are, e.g. COM1=/dev/ttyUSB0\n"
                     "                   (also from the environment variable TENSA42_PORT_MAP)\n"
                     "  --version        the version of this build\n";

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
    // Help and version need no display: answered before Qt looks for one.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--version") {
            std::fputs(versionText("tensa42").c_str(), stdout);
            return 0;
        }
    }
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tensa42"));
    QApplication::setOrganizationName(QStringLiteral("Sarvatek"));
    QApplication::setDesktopFileName(QStringLiteral("tensa42"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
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
