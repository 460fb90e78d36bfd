#pragma once

// The main window: menu, toolbar, status bar, the one dialog bar under the toolbar and the view.
// Commands go to the view first, then to the frame, then to the application.

#include "core/model/app_state.h"
#include "gui/features/app_paths.h"
#include "gui/toolkit/dialog_bar_host.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CommandTable;
class MainView;
class DeviceLink;
class ProgramStore;
class DialogBar;
class QLabel;
class QToolBar;

// "first.t42* - tensa42": the file of the test in memory, "*" while unsaved; "Sarvatek -
// tensa42" before any test.
QString windowCaption(const AppPaths& paths, const TestRecord& test);

class MainWindow : public QMainWindow, public DialogBarHost
{
    Q_OBJECT

  public:
    // store: the program's home and database worker (see Application).
    MainWindow(AppState& state, AppPaths& paths, DeviceLink& link, ProgramStore& store,
               QWidget* parent = nullptr);
    // Without a home: nothing reaches a database (the windows tried on their own).
    MainWindow(AppState& state, AppPaths& paths, DeviceLink& link, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Wide enough for the widest dialog bar.
    QSize sizeHint() const override;

    MainView* view() const { return view_; }
    CommandTable* commands() const { return commands_; }
    AppState& state() { return state_; }
    AppPaths& paths() { return paths_; }
    DeviceLink& link() { return link_; }
    ProgramStore& store() { return store_; }

    // Runs a command as if chosen from the menu (disabled commands do nothing).
    void runCommand(int id);

    // Closes the window for a termination signal: nobody is asked, a never-saved test is kept
    // in a new file of the data folder and the path goes to standard error.
    void closeWithoutQuestions();

    // DialogBarHost: at most one bar, rebuilt from its template at every switch.
    int showDialogBar(int templateId) override;
    void hideDialogBar() override;
    int shownDialogBar() const override;
    void fillBarCombo(int controlId, int selection, const std::vector<std::string>& texts) override;
    int getBarComboSelection(int controlId) const override;
    QString barItemText(int controlId) const override;
    void setBarItemText(int controlId, const QString& text) override;
    void showBarItem(int controlId, bool visible) override;
    QWidget* barItem(int controlId) const override;
    DialogBar* dialogBar() const { return dialogBar_; }

    // Commands the view and frame do not handle (About, Exit) go here.
    void setApplicationHandler(std::function<bool(int)> handler)
    {
        appHandler_ = std::move(handler);
    }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Keeps the lock-key indicators current.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void init();
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void routeCommand(int id);
    bool onFrameCommand(int id);
    void updateIndicators();
    void updateTitle();
    void updateCalibrationStatus();

    bool questionsAllowed_ = true;

    std::unique_ptr<ProgramStore> ownStore_; // when none was given
    AppState& state_;
    AppPaths& paths_;
    DeviceLink& link_;
    ProgramStore& store_;
    CommandTable* commands_ = nullptr;
    MainView* view_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QToolBar* barHost_ = nullptr;
    DialogBar* dialogBar_ = nullptr;
    QLabel* calibrationStatus_ = nullptr;
    QLabel* capsIndicator_ = nullptr;
    QLabel* numIndicator_ = nullptr;
    QLabel* scrollIndicator_ = nullptr;
    std::function<bool(int)> appHandler_;
};
