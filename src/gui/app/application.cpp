#include "gui/app/application.h"

#include "core/acquisition/port_map.h"
#include "core/measurement/configuration.h"
#include "core/sim/plate_simulator.h"
#include "gui/app/main_window.h"
#include "gui/features/database_commands.h"
#include "gui/features/plate_sim_window.h"
#include "gui/features/program_store.h"
#include "gui/resources/menus.h"
#include "gui/toolkit/message_box.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include <clocale>

bool parseStartOptions(const QStringList& arguments, StartOptions& options, QString* error)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        auto value = [&](const QString& name, QString& out) {
            if (a.startsWith(name + QLatin1Char('='))) {
                out = a.mid(name.size() + 1);
                return true;
            }
            if (a == name && i + 1 < arguments.size()) {
                out = arguments.at(++i);
                return true;
            }
            return false;
        };
        if (a == QLatin1String("--simulate"))
            options.simulate = true;
        else if (value(QStringLiteral("--home"), options.home))
            continue;
        else if (value(QStringLiteral("--port-map"), options.portMap))
            continue;
        else if (a.startsWith(QLatin1String("--"))) {
            if (error)
                *error = QStringLiteral("unknown or incomplete option: %1").arg(a);
            return false;
        }
        // Anything else names a file, which the program does not load.
    }
    return true;
}

Application::Application(AppState& state)
    : state_(state), decoder_(state.test, state.calibration), link_(decoder_)
{
}

Application::~Application()
{
    // The window goes first, then the link (its reader thread), then the simulated plate.
    simulatorWindow_.reset();
    frame_.reset();
    store_.reset(); // the saves asked for reach the database first
    link_.close();
    simulator_.reset();
}

bool Application::initInstance(const StartOptions& options, const QString& executableDirectory)
{
    paths_ = computePaths(executableDirectory, options.home);

    // The configuration's messages come before the window.
    const ConfigLoadResult loaded =
        loadConfiguration(paths_.configPath.toStdString(), state_.settings, state_.calibration);
    for (const std::string& message : loaded.messages)
        if (!endRequested_)
            messageBox(nullptr, QString::fromStdString(message), MessageIcon::Warning);
    // The home is resolved once: its database and the analysis settings every analysis of the
    // program uses (the h-calcul keeps its own fixed flight threshold, so its figures stay
    // those of every earlier version). Their problems are said once, here.
    store_ = openProgramStore(paths_.programDirectory);
    const QStringList& problems = store_->home().settingsProblems;
    if (!problems.isEmpty() && !endRequested_)
        messageBox(nullptr, problems.join(QLatin1Char('\n')), MessageIcon::Warning);
    if (endRequested_)
        return true;

    // Numbers follow the user's decimal separator from here on.
    std::setlocale(LC_NUMERIC, "");

    QDir().mkpath(paths_.dataDirectory); // a failure shows later as the default save folder

    PortMap ports;
    std::string error;
    if (!ports.assignFromEnvironment(&error) ||
        (!options.portMap.isEmpty() && !ports.assign(options.portMap.toStdString(), &error))) {
        messageBox(nullptr, QString::fromStdString(error), MessageIcon::Warning);
        return false;
    }
    if (options.simulate) {
        simulator_ = std::make_unique<PlateSimulator>();
        if (simulator_->start(&error)) {
            (void)ports.assign("COM1=" + simulator_->devicePath());
        } else {
            messageBox(nullptr, QStringLiteral("The plate simulator could not start: %1")
                                    .arg(QString::fromStdString(error)));
            simulator_.reset();
        }
    }
    link_.setPortMap(ports);

    frame_ = std::make_unique<MainWindow>(state_, paths_, link_, *store_);
    frame_->setApplicationHandler([this](int id) { return onAppCommand(id); });
    frame_->resize(frame_->sizeHint().expandedTo(QSize(800, 600)));
    if (simulator_) {
        // Room on the right for the simulator's window.
        const QRect screen = frame_->screen()->availableGeometry();
        frame_->move(screen.left() + 10, screen.top() + 10);
    }
    frame_->show();
    // Recordings saved while the database was away go in now, on the worker.
    addPendingRecordingsToDatabase(*store_);

    if (simulator_) {
        // A window of its own, outside the dialogs' modality, so it stays usable while a
        // dialog of the program waits for the plate.
        simulatorWindow_ = std::make_unique<PlateSimulatorWindow>(
            *simulator_, nullptr, [this, ports](const std::string& device) mutable {
                (void)ports.assign("COM1=" + device);
                link_.setPortMap(ports);
            });
        // Closing the main window ends the program even while this one is open.
        simulatorWindow_->setAttribute(Qt::WA_QuitOnClose, false);
        simulatorWindow_->serve(frame_.get());
        simulatorWindow_->show();
        // Beside the main window once the window manager has placed it.
        QTimer::singleShot(200, simulatorWindow_.get(), [this] {
            // A frame the window manager has not drawn yet is as large as the main window's.
            QSize size = simulatorWindow_->frameGeometry().size();
            if (size == simulatorWindow_->size())
                size += frame_->frameGeometry().size() - frame_->size();
            simulatorWindow_->move(placeBesideMainWindow(frame_->frameGeometry(),
                                                         frame_->geometry(), size,
                                                         frame_->screen()->availableGeometry()));
        });
    }
    return true;
}

QPoint placeBesideMainWindow(const QRect& mainFrame, const QRect& mainClient, const QSize& size,
                             const QRect& screen)
{
    constexpr int gap = 8;
    const auto fits = [&](const QPoint& p) { return screen.contains(QRect(p, size)); };
    for (const QPoint& p : {QPoint(mainFrame.right() + 1 + gap, mainFrame.top()),
                            QPoint(mainFrame.left() - gap - size.width(), mainFrame.top()),
                            QPoint(mainFrame.left(), mainFrame.bottom() + 1 + gap)})
        if (fits(p))
            return p;
    // Below the title bar where there is room; within the screen in any case.
    const QPoint corner(screen.right() + 1 - size.width(),
                        std::max(screen.bottom() + 1 - size.height(), mainClient.top()));
    return keptOnScreen(QRect(corner, size), screen);
}

void Application::exitInstance()
{
    link_.close();
    (void)saveConfiguration(paths_.configPath.toStdString(), state_.settings, state_.calibration);
}

bool Application::onAppCommand(int id)
{
    (void)id;
    return false;
}
