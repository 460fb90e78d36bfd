#pragma once

// The application: start-up in its fixed order (paths, configuration messages, the home and its
// database worker, numeric locale, "DATA", the main window) and exit (the link closed, the
// configuration written, the database's last jobs done).

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "core/model/app_state.h"
#include "gui/features/app_paths.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class PlateSimulator;
class PlateSimulatorWindow;
class ProgramStore;

struct StartOptions
{
    QString home; // --home DIR: replaces the program's directory
    bool simulate = false;
    QString portMap; // --port-map COM1=/dev/ttyUSB0,...
};

// Parses the command line (arguments after the program name). A file named on it is accepted
// and ignored, as the program never loads test data from the command line. False with a
// message for an unknown option.
bool parseStartOptions(const QStringList& arguments, StartOptions& options, QString* error);

// Where the simulator's window goes: beside the main window (right, else left, else below) when
// the screen has room, otherwise in the screen's bottom-right corner, below the main window's
// title bar where the screen's height allows, always within the screen. mainFrame and size
// include the window manager's frame, mainClient does not.
QPoint placeBesideMainWindow(const QRect& mainFrame, const QRect& mainClient, const QSize& size,
                             const QRect& screen);

class Application
{
  public:
    explicit Application(AppState& state);
    ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // False when start-up fails; the program then ends.
    bool initInstance(const StartOptions& options, const QString& executableDirectory);
    // Closes the link and writes the configuration file.
    void exitInstance();

    // The program is to end (a termination signal): a start-up in progress shows no further
    // message and opens no window, so main can end without entering the event loop.
    void requestEnd() { endRequested_ = true; }
    bool endRequested() const { return endRequested_; }

    AppPaths& paths() { return paths_; }
    // The home resolved at start-up and its database worker.
    ProgramStore* store() const { return store_.get(); }
    MainWindow* frame() const { return frame_.get(); }
    DeviceLink& link() { return link_; }
    PlateSimulator* simulator() const { return simulator_.get(); }
    PlateSimulatorWindow* simulatorWindow() const { return simulatorWindow_.get(); }

  private:
    bool onAppCommand(int id);

    AppState& state_;
    bool endRequested_ = false;
    AppPaths paths_;
    SampleDecoder decoder_;
    DeviceLink link_;
    std::unique_ptr<PlateSimulator> simulator_;
    std::unique_ptr<ProgramStore> store_; // outlives the window
    std::unique_ptr<MainWindow> frame_;
    std::unique_ptr<PlateSimulatorWindow> simulatorWindow_;
};
