/*
 * Builds the frame around the main view and passes commands along. Triggered actions and dialog
 * bar controls reach routeCommand, which offers the id to the view, then to the frame's own
 * dialogs, then to the application's handler, and afterwards brings the enabled states and the
 * caption up to date. The frame also hosts the one dialog bar that belongs to the report shown.
 * Closing ends the measurement and the link before the unsaved test is dealt with, by a question
 * or, after closeWithoutQuestions, without one.
 */
#include "gui/app/main_window.h"

#include "core/acquisition/device_link.h"
#include "core/measurement/configuration.h"
#include "gui/app/command_enabling.h"
#include "gui/app/main_view.h"
#include "gui/dialogs/about_dialog.h"
#include "gui/dialogs/calibration_dialog.h"
#include "gui/dialogs/communication_dialog.h"
#include "gui/dialogs/subject_dialog.h"
#include "gui/dialogs/y_axes_dialog.h"
#include "gui/features/calibration_record.h"
#include "gui/features/program_store.h"
#include "gui/resources/menus.h"
#include "gui/toolkit/command_table.h"
#include "gui/toolkit/control_builder.h"
#include "gui/toolkit/dialog_bar.h"
#include "gui/toolkit/lock_keys.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

// Without a store from the caller the window makes its own. store_ refers to what ownStore_ holds,
// so ownStore_ has to be declared before it: members are initialised in the order of their
// declaration.
MainWindow::MainWindow(AppState& state, AppPaths& paths, DeviceLink& link, QWidget* parent)
    : QMainWindow(parent), ownStore_(std::make_unique<ProgramStore>()), state_(state),
      paths_(paths), link_(link), store_(*ownStore_)
{
    init();
}

// The store stays the caller's and must outlive the window, since the view's features use it until
// the view is deleted.
MainWindow::MainWindow(AppState& state, AppPaths& paths, DeviceLink& link, ProgramStore& store,
                       QWidget* parent)
    : QMainWindow(parent), state_(state), paths_(paths), link_(link), store_(store)
{
    init();
}

// The order matters: the menus and the toolbar look up actions that createActions has made, and
// updateCalibrationStatus writes to a label made by createStatusBar.
void MainWindow::init()
{
    initAppResources();
    setWindowIcon(QIcon(QStringLiteral(":/app/tensa42.svg")));
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    view_ = new MainView(state_, paths_, link_, store_, *this, this);
    view_->setObjectName(QStringLiteral("view"));
    setCentralWidget(view_);
    // Copying and exporting read the list report shown; the view goes before the frame.
    commands_->setEnabler([this, view = QPointer<MainView>(view_)](int id) {
        // commandEnabled has no case for these ids and lets them through, so the idle test is made
        // here as well. The QPointer turns null once the view is deleted, and the commands then
        // count as disabled.
        if (isReportListCommand(id))
            return view && isListReport(view->reportKind()) && commandEnabled(id, state_.test) &&
                   state_.test.idle == true;
        return commandEnabled(id, state_.test);
    });
    updateTitle();
    updateCalibrationStatus();
    commands_->refresh();
    commands_->startIdleRefresh();
    // The caption follows the test in memory: a new recording, a load, a save.
    auto* titleTimer = new QTimer(this);
    connect(titleTimer, &QTimer::timeout, this, &MainWindow::updateTitle);
    titleTimer->start(250);
    // Installed on the application, the filter also sees keys typed in dialogs, which keeps the
    // lock key indicators right.
    qApp->installEventFilter(this);
}

// The view is deleted by hand because the base class would delete its children only after this
// class's members, ownStore_ among them, are gone. The event filter is removed before that, so
// events sent meanwhile no longer come here.
MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // The view's features and the athletes window use the store, which may be this window's own.
    delete view_;
    view_ = nullptr;
}

QSize MainWindow::sizeHint() const
{
    // The template's size is in dialog units and depends on the font, so it is converted to pixels
    // first. A curve bar 800 pixels wide gives a width of 840, and one of 700 gives the minimum of
    // 820.
    const QSize curveBar =
        DialogUnits::of(dialogFont())
            .toPixels(dialogTemplate(bar::Curve)->width, dialogTemplate(bar::Curve)->height);
    return QSize(std::max(820, curveBar.width() + 40), 680);
}

void MainWindow::createActions()
{
    commands_ = new CommandTable(this);
    for (const CommandResource& c : commandResources()) {
        QString text = QString::fromLatin1(c.text);
        QString shortcut;
        // The resource text holds the label and the accelerator, parted by a tab: "&Save\tCtrl+S"
        // becomes the label "&Save" and the shortcut "Ctrl+S". The shortcut is copied before the
        // text is cut. Without a tab the whole text is the label.
        if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
            shortcut = text.mid(tab + 1);
            text.truncate(tab);
        }
        QAction* action =
            commands_->add(c.id, text, QString::fromLatin1(c.status), QString::fromLatin1(c.tip));
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        if (c.icon)
            action->setIcon(QIcon(QString::fromLatin1(c.icon)));
        // The icon is for the toolbar; the menus share the same action but show text alone.
        action->setIconVisibleInMenu(false);
        addAction(action); // accelerators work wherever the focus is in the frame
    }
    // Serves until init replaces it with the rule that also asks which report is shown, which
    // needs the view.
    commands_->setEnabler([this](int id) { return commandEnabled(id, state_.test); });
    connect(commands_, &CommandTable::commandTriggered, this, &MainWindow::routeCommand);
}

void MainWindow::createMenus()
{
    for (const MenuResource& m : menuResource()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(m.title));
        commands_->watchMenu(menu);
        // An id of 0 stands for a separator, here and in the toolbar's list.
        for (int id : m.items) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(commands_->action(id));
        }
    }
    // F10 opens the first menu, as on the desktops; Alt alone already reaches the menu bar.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        if (!menus.isEmpty())
            menuBar()->setActiveAction(menus.front());
    });
}

void MainWindow::createToolBar()
{
    toolBar_ = new QToolBar(QStringLiteral("Standard"), this);
    toolBar_->setObjectName(QStringLiteral("toolbar"));
    toolBar_->setIconSize(QSize(20, 18));
    toolBar_->setFloatable(true);
    toolBar_->setMovable(true);
    for (int id : toolbarResource()) {
        if (id == 0)
            toolBar_->addSeparator();
        else
            toolBar_->addAction(commands_->action(id));
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
}

void MainWindow::createStatusBar()
{
    QStatusBar* bar = statusBar();
    auto makeIndicator = [bar](const char* text) {
        auto* label = new QLabel(QString::fromLatin1(text), bar);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        // Measured with "SCRL", the longest of the three texts, so that all indicators have the
        // same minimum width.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        bar->addPermanentWidget(label);
        return label;
    };
    // The calibration in use, and plainly when there is none.
    calibrationStatus_ = new QLabel(bar);
    calibrationStatus_->setObjectName(QStringLiteral("calibrationStatus"));
    bar->addPermanentWidget(calibrationStatus_);
    capsIndicator_ = makeIndicator("CAP");
    numIndicator_ = makeIndicator("NUM");
    scrollIndicator_ = makeIndicator("SCRL");
    // Sets the first state, which can only be done once all three labels exist.
    updateIndicators();
    // The idle text comes back whenever a status text is withdrawn.
    connect(bar, &QStatusBar::messageChanged, this, [bar](const QString& message) {
        if (message.isEmpty())
            bar->showMessage(QString::fromLatin1(kIdleStatusText));
    });
    bar->showMessage(QString::fromLatin1(kIdleStatusText));
}

// For example, a test held in jump.dat with changes not yet saved shows "jump.dat*" before the
// dash, and an unsaved test without a file shows "Untitled*".
QString windowCaption(const AppPaths& paths, const TestRecord& test)
{
    // The document title, a dash, the window title: the program's name until there is a test,
    // then the file that holds it, marked with "*" while it has not been saved.
    QString document = QString::fromLatin1(kDocumentTitle);
    if (test.dataPresent) {
        const QString file = fileOfTest(paths, test.startTime);
        document = file.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(file).fileName();
        if (!test.saved)
            document += QLatin1Char('*');
    }
    return QStringLiteral("%1 - %2").arg(document, QString::fromLatin1(kWindowTitle));
}

void MainWindow::updateTitle()
{
    const QString caption = windowCaption(paths_, state_.test);
    // This runs four times a second and after each routed command, so the title is set only when
    // it differs.
    if (caption != windowTitle())
        setWindowTitle(caption);
}

void MainWindow::updateCalibrationStatus()
{
    const bool uncalibrated = isUncalibrated(state_.calibration);
    // The time of the calibration is looked up in the calibration log, so a new record must be in
    // the log before this is called.
    calibrationStatus_->setText(calibrationStatusText(
        state_.calibration, calibrationTime(calibrationLogPath(paths_), state_.calibration)));
    // The empty style sheet takes the red away again once there is a calibration.
    calibrationStatus_->setStyleSheet(
        uncalibrated ? QStringLiteral("color: #b00000; font-weight: bold") : QString());
}

void MainWindow::updateIndicators()
{
    // An indicator shows its text while its lock key is on.
    const LockKeys keys = currentLockKeys();
    capsIndicator_->setEnabled(keys.caps);
    numIndicator_->setEnabled(keys.num);
    scrollIndicator_->setEnabled(keys.scroll);
}

void MainWindow::runCommand(int id)
{
    // Refreshed first, so that the enabled state tested below belongs to the test as it is now. A
    // command whose action is disabled is dropped silently; an id without an action goes straight
    // to routeCommand.
    commands_->refresh();
    if (QAction* action = commands_->action(id)) {
        if (action->isEnabled())
            action->trigger();
        return;
    }
    routeCommand(id);
}

void MainWindow::routeCommand(int id)
{
    // The chain stops at the first taker: the frame is asked only when the view declines, and the
    // application only when both do. The handler may be unset, in which case the id is ignored.
    if (!view_->onCommand(id) && !onFrameCommand(id) && appHandler_)
        appHandler_(id);
    // Any command may have changed the test, so the enabled states and the caption are renewed
    // even when nobody took the id.
    commands_->refresh();
    updateTitle();
}

bool MainWindow::onFrameCommand(int id)
{
    switch (id) {
    case cmd::SubjectInfo: {
        SubjectDialog dlg(state_.subject, this);
        dlg.runModal();
        return true;
    }
    case cmd::Setup: {
        CommunicationDialog dlg(state_.settings, this);
        dlg.runModal();
        return true;
    }
    case cmd::GraphSetup: {
        YAxesDialog dlg(state_.settings, this);
        dlg.runModal();
        // Redrawn however the dialog ended.
        view_->invalidate();
        return true;
    }
    case cmd::Calibration: {
        CalibrationDialog dlg(state_, link_, this);
        // Only OK writes the configuration and adds a record to the log. Both come before
        // updateCalibrationStatus, which reads the log.
        if (dlg.runModal() == kIdOk) {
            (void)saveConfiguration(paths_.configPath.toStdString(), state_.settings,
                                    state_.calibration);
            (void)appendCalibrationRecord(calibrationLogPath(paths_), state_.calibration,
                                          QDateTime::currentDateTime());
        }
        // A measured offset is in force even when the dialog was cancelled.
        updateCalibrationStatus();
        return true;
    }
    case cmd::About: {
        AboutDialog dlg(this);
        dlg.runModal();
        return true;
    }
    case cmd::Exit:
        // closeEvent may still refuse and keep the window open; the command counts as handled
        // either way.
        close();
        return true;
    default:
        return false;
    }
}

// Returns 0 when the bar is shown and -1 for an unknown template. A bar already shown must be
// hidden first, as dialogBar_ is overwritten here and the old bar would stay in the host.
int MainWindow::showDialogBar(int templateId)
{
    const DialogTemplate* tpl = dialogTemplate(templateId);
    if (!tpl)
        return -1;
    // The host toolbar is made on first use, on a row of its own, and then kept: later reports
    // exchange only the bar inside it.
    if (!barHost_) {
        addToolBarBreak(Qt::TopToolBarArea);
        barHost_ = new QToolBar(QStringLiteral("Dialog bar"), this);
        barHost_->setObjectName(QStringLiteral("dialogBarHost"));
        barHost_->setMovable(false);
        barHost_->setFloatable(false);
        // Hides the host's entry in the toolbar context menu, as the report shown decides whether
        // the bar is visible.
        barHost_->toggleViewAction()->setVisible(false);
        addToolBar(Qt::TopToolBarArea, barHost_);
    }
    dialogBar_ = new DialogBar(*tpl, barHost_);
    dialogBar_->setObjectName(QStringLiteral("dialogBar%1").arg(templateId));
    connect(dialogBar_, &DialogBar::command, this, [this](int id) { routeCommand(id); });
    barHost_->addWidget(dialogBar_);
    barHost_->show();
    return 0;
}

void MainWindow::hideDialogBar()
{
    if (!dialogBar_)
        return;
    QPointer<DialogBar> old = dialogBar_;
    // Cleared before the bar is taken down, so that a call arriving meanwhile finds no bar instead
    // of a dying one. The QPointer notices if the toolbar's clear() deletes the widget, and
    // deleting null does nothing.
    dialogBar_ = nullptr;
    old->hide();
    barHost_->clear();
    barHost_->hide();
    delete old.data(); // its controls lose their state; null if the toolbar took it along
}

// This and the following bar functions may be called with no bar shown: setters then do nothing
// and getters return a neutral value.
void MainWindow::fillBarCombo(int controlId, int selection, const std::vector<std::string>& texts)
{
    if (dialogBar_)
        dialogBar_->fillCombo(controlId, selection, texts);
}

// Returns -1 when no bar is shown.
int MainWindow::getBarComboSelection(int controlId) const
{
    return dialogBar_ ? dialogBar_->comboSelection(controlId) : -1;
}

// Returns 0 for no bar, the same value switchReport takes for a report without one.
int MainWindow::shownDialogBar() const
{
    return dialogBar_ ? dialogBar_->templateId() : 0;
}

QString MainWindow::barItemText(int controlId) const
{
    return dialogBar_ ? dialogBar_->itemText(controlId) : QString();
}

void MainWindow::setBarItemText(int controlId, const QString& text)
{
    if (dialogBar_)
        dialogBar_->setItemText(controlId, text);
}

void MainWindow::showBarItem(int controlId, bool visible)
{
    // A control the bar does not have is skipped like a missing bar.
    if (QWidget* w = dialogBar_ ? dialogBar_->item(controlId) : nullptr)
        w->setVisible(visible);
}

QWidget* MainWindow::barItem(int controlId) const
{
    return dialogBar_ ? dialogBar_->item(controlId) : nullptr;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Activation counts too, because a lock key may have been pressed while another program had
    // the focus.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ApplicationActivate:
    case QEvent::WindowActivate:
        // The X server changes the LED state after the key event; look once it has.
        QTimer::singleShot(50, this, [this] { updateIndicators(); });
        break;
    default:
        break;
    }
    // The base class returns false, so the filter only watches and every event goes on to its
    // receiver.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeWithoutQuestions()
{
    // The flag must be set before close(), which runs closeEvent at once. It is not set back here,
    // so a second close asks nothing either.
    questionsAllowed_ = false;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing during a measurement ends the run and the link before anything else.
    view_->stopRunningTest();
    // The run and the link stay ended even if the user then chooses to keep the window open.
    link_.close();
    if (!questionsAllowed_) {
        // An empty path can also mean that there was nothing to keep, so failure is reported only
        // when the record still holds unsaved data. This branch never refuses the close.
        const QString kept = view_->keepUnsavedTest();
        if (!kept.isEmpty())
            std::fprintf(stderr, "tensa42: the unsaved test was kept in %s\n", qPrintable(kept));
        else if (!state_.test.saved && state_.test.dataPresent)
            std::fprintf(stderr, "tensa42: the unsaved test could not be kept\n");
    } else if (!view_->saveBeforeClosing()) {
        event->ignore();
        return;
    }
    event->accept();
}
