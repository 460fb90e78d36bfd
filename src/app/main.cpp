// tensa42: the force plate measurement program.

#include "acquisition/state.h"
#include "app/tensa42_app.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>

int main(int argc, char** argv)
{
    // Comes before the command line is read: QApplication takes out the options meant for Qt
    // itself, and arguments() returns what remains.
    QApplication qapp(argc, argv);
    // QStandardPaths builds the per-user data folder from the application and organization names,
    // so they are set before start-up looks for it. Changing either one moves that folder.
    QApplication::setApplicationName(QStringLiteral("tensa42"));
    QApplication::setOrganizationName(QStringLiteral("Sarvatek"));
    QApplication::setDesktopFileName(QStringLiteral("tensa42"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // Looked for before the options are parsed, so help appears even next to an invalid option.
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
        // Exit codes: 2 for a bad command line, 1 when start-up fails, otherwise the event loop's
        // own result.
        return 2;
    }

    CTensa42App app(appState());
    if (!app.initInstance(options, QApplication::applicationDirPath()))
        return 1;
    const int rc = QApplication::exec();
    app.exitInstance();
    return rc;
}
