#include "gui/features/testing_day.h"

#include "core/acquisition/device_link.h"
#include "core/acquisition/plate_run.h"
#include "core/analysis/kinematics.h"
#include "core/datafiles/data_file.h"
#include "core/measurement/recording.h"
#include "core/render/curve_graph.h"
#include "core/render/curve_view_controls.h"
#include "gui/dialogs/protocols_dialog.h"
#include "gui/features/athlete_session.h"
#include "gui/features/database_commands.h"
#include "gui/features/day_board_window.h"
#include "gui/features/measurement_commands.h"
#include "gui/features/testing_panel.h"
#include "gui/features/trial_filing.h"
#include "gui/features/view_recording.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"
#include "store/athlete_names.h"
#include "store/day_board_source.h"
#include "store/program_home.h"
#include "store/protocol_library.h"
#include "store/shared_protocols.h"
#include "store/store_worker.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace {

constexpr int kGateTickMs = 20;
// A plate that sends nothing this long while the trial is armed is not there.
constexpr int64_t kNoReadingsMs = 3000;

QString kgText(double newtons)
{
    return QString::number(newtons / kGravity, 'f', 1);
}

QString seconds(int32_t samples)
{
    return QString::number(samples / 1000.0, 'f', 1);
}

const char* endingWords(TrialEnding ending)
{
    switch (ending) {
    case TrialEnding::MovementOver:
    case TrialEnding::Completed:
        return "";
    case TrialEnding::SteppedOff:
        return " (the athlete stepped off)";
    case TrialEnding::SafetyLimit:
        return " (stopped at the safety limit)";
    case TrialEnding::None:
        return " (stopped)";
    }
    return "";
}

bool openForReading(StoreService& service)
{
    return service.isOpen() || service.open(StoreService::Access::Read);
}

bool openForWriting(StoreService& service)
{
    return service.isOpen() || service.open(StoreService::Access::Create);
}

} // namespace

TestingDay::TestingDay(const ViewContext& context)
    : ViewFeature(context), gateTimer_(std::make_unique<QTimer>())
{
    gateTimer_->setInterval(kGateTickMs);
    QObject::connect(gateTimer_.get(), &QTimer::timeout, [this] { gateTick(); });
    // The trial's monitor looks at what each display tick brought; the recording says when it
    // has ended.
    QObject::connect(&ctx_.recording, &ViewRecording::progressed, &ctx_.recording,
                     [this] { monitorTick(); });
    QObject::connect(&ctx_.recording, &ViewRecording::finished, &ctx_.recording,
                     [this](RecordingOwner owner, RecordingEnd how) {
                         if (owner == RecordingOwner::TestingDay)
                             recordingFinished(how);
                     });
}

TestingDay::~TestingDay()
{
    closeGate();
    if (board_)
        delete board_.data();
    // The dock belongs to the main window, which outlives this: its signals must not reach
    // here once it is gone.
    if (dock_)
        delete dock_.data();
}

StoreWorker& TestingDay::worker()
{
    if (StoreWorker* shared = ctx_.store.worker())
        return *shared;
    // The database cannot be used: a worker of our own keeps the files in the pending list
    // and says why when asked.
    if (!worker_)
        worker_ = std::make_unique<StoreWorker>(ctx_.store.home());
    return *worker_;
}

bool TestingDay::onCommand(int id)
{
    switch (id) {
    case cmd::TestingDay:
        if (shown())
            hide();
        else
            show();
        return true;
    case cmd::DayBoard:
        ensureUi();
        (void)showBoard();
        return true;
    case cmd::Protocols:
        editProtocols();
        return true;
    default:
        return false;
    }
}

bool TestingDay::onKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    // The view passes the keys on while the panel is shown, so a click on the curve does not
    // take the testing day's keys away.
    if (!shown() || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        arm();
        return true;
    case Qt::Key_R:
        redo();
        return true;
    case Qt::Key_N:
        next();
        return true;
    case Qt::Key_Escape:
        cancel();
        return true;
    default:
        return false;
    }
}

void TestingDay::onAnalysisSettingsChanged()
{
    settings_ = ctx_.store.home().settings;
    if (worker_)
        worker_->setHome(ctx_.store.home());
}

bool TestingDay::shown() const
{
    return dock_ && dock_->isVisible();
}

void TestingDay::ensureUi()
{
    if (!prepared_) {
        prepared_ = true;
        settings_ = ctx_.store.home().settings;
        reloadLibrary();
    }
    if (dock_)
        return;
    auto* main = qobject_cast<QMainWindow*>(ctx_.host.widget()->window());
    dock_ = new QDockWidget(QStringLiteral("Testing day"), ctx_.host.widget()->window());
    dock_->setObjectName(QStringLiteral("testingDock"));
    dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    // In a scroll area: however tall the card of a pull, the main window never grows past the
    // screen; on a 1366 × 768 screen it has the room it needs without scrolling.
    auto* scroll = new QScrollArea(dock_);
    scroll->setObjectName(QStringLiteral("testingScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel_ = new TestingPanel(scroll);
    scroll->setWidget(panel_);
    scroll->setMinimumWidth(panel_->minimumSizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    dock_->setWidget(scroll);
    if (main)
        main->addDockWidget(Qt::LeftDockWidgetArea, dock_);
    // Shown by F6 only: the day board (Ctrl+B) needs the panel's battery, not the panel.
    dock_->hide();
    panel_->setLibrary(library_,
                       library_.batteries.empty() ? std::string() : library_.batteries.front().key);
    QObject::connect(panel_, &TestingPanel::armRequested, panel_, [this] { arm(); });
    QObject::connect(panel_, &TestingPanel::redoRequested, panel_, [this] { redo(); });
    QObject::connect(panel_, &TestingPanel::nextRequested, panel_, [this] { next(); });
    QObject::connect(panel_, &TestingPanel::cancelRequested, panel_, [this] { cancel(); });
    QObject::connect(panel_, &TestingPanel::athleteChanged, panel_,
                     [this](qint64 id) { athleteChosen(id); });
    QObject::connect(panel_, &TestingPanel::batteryChanged, panel_, [this] { batteryChosen(); });
    QObject::connect(panel_, &TestingPanel::newAthleteRequested, panel_, [this] { newAthlete(); });
    QObject::connect(panel_, &TestingPanel::boardRequested, panel_, [this] { (void)showBoard(); });
    QObject::connect(panel_, &TestingPanel::protocolsRequested, panel_,
                     [this] { editProtocols(); });
    // A save, an exclusion or a new test type anywhere: the count, the progress and the board
    // follow.
    QObject::connect(&ctx_.store, &ProgramStore::changed, panel_, [this] {
        if (shown())
            refreshDay();
    });
    // Closing the dock leaves the testing day as hiding it does.
    QObject::connect(dock_, &QDockWidget::visibilityChanged, panel_, [this](bool visible) {
        if (visible || !dock_ || dock_->isVisible())
            return;
        if (phase_ == Phase::Arming || phase_ == Phase::Recording)
            cancel();
        giveBackRoom();
    });
}

void TestingDay::show()
{
    // The panel saves every trial under its athlete itself: a session of the athletes window
    // would save them a second time.
    ctx_.host.runViewCommand(cmd::EndSession);
    ensureUi();
    QWidget* main = ctx_.host.widget()->window();
    const bool wasShown = dock_->isVisible();
    if (!wasShown && !(main->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        sizeBeforePanel_ = main->size();
    dock_->show();
    dock_->raise();
    if (!wasShown)
        keepOnScreen(main);
    reloadRoster();
    refreshDay();
    showNext();
    panel_->rosterList()->setFocus();
}

void TestingDay::hide()
{
    if (phase_ == Phase::Arming || phase_ == Phase::Recording)
        cancel();
    if (phase_ == Phase::Result)
        accept();
    if (dock_)
        dock_->hide();
}

void TestingDay::giveBackRoom()
{
    // The window goes back to the size it had before the panel widened it.
    QWidget* main = ctx_.host.widget()->window();
    if (sizeBeforePanel_.isValid() &&
        !(main->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && main->isVisible())
        QTimer::singleShot(0, main, [main, size = sizeBeforePanel_] {
            // The dock's room is gone from the layout before the window is made smaller.
            if (main->layout() != nullptr)
                main->layout()->activate();
            main->resize(size);
        });
    sizeBeforePanel_ = QSize();
}

void TestingDay::keepOnScreen(QWidget* main)
{
    // Once the dock has taken its room: the panel gets the screen's whole height, and nothing of
    // the window lies beyond the screen's edges.
    QTimer::singleShot(0, main, [main] {
        const QScreen* screen = main->screen();
        if (screen == nullptr ||
            (main->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        const QRect room = screen->availableGeometry();
        const QRect frame = main->frameGeometry();
        const QSize border = frame.size() - main->size();
        QSize size = main->size().boundedTo(room.size() - border);
        size.setHeight(room.height() - border.height());
        size = size.expandedTo(main->minimumSizeHint());
        if (size != main->size())
            main->resize(size);
        const QSize outer = size + border;
        const int x = std::clamp(frame.x(), room.left(),
                                 std::max(room.left(), room.right() + 1 - outer.width()));
        const int y = std::clamp(frame.y(), room.top(),
                                 std::max(room.top(), room.bottom() + 1 - outer.height()));
        if (x != frame.x() || y != frame.y())
            main->move(x, y);
    });
}

void TestingDay::reloadLibrary()
{
    if (!sharesProtocols(ctx_.store.home())) {
        useHomeLibrary({});
        return;
    }
    // The team's protocols first; without the server the home's copy serves.
    const QString home = ctx_.paths.programDirectory;
    worker().request(
        ctx_.host.widget(), StoreService::Access::Read,
        [home](StoreService& service) {
            QString error;
            if (!service.isOpen())
                error = service.error();
            else if (!pullSharedProtocols(service, home, error) && error.isEmpty())
                error = service.error();
            return error;
        },
        [this](const QString& problem) { useHomeLibrary(problem); });
}

void TestingDay::useHomeLibrary(const QString& sharedProblem)
{
    QStringList problems;
    QString error;
    if (!loadProtocolLibrary(ctx_.paths.programDirectory, library_, problems, error)) {
        library_ = builtInLibrary();
        problems << error;
    }
    if (!sharedProblem.isEmpty())
        problems << QStringLiteral("The team's protocols could not be read (%1); this home's "
                                   "copy is used.")
                        .arg(sharedProblem);
    if (!problems.isEmpty())
        messageBox(ctx_.host.widget(),
                   QStringLiteral("Some of the protocols kept in the home cannot be used:\n%1")
                       .arg(problems.join(QLatin1Char('\n'))),
                   MessageIcon::Warning);
    if (panel_) {
        const std::string keep = panel_->currentBattery();
        panel_->setLibrary(library_, keep);
        showNext();
    }
}

void TestingDay::reloadRoster(int64_t select)
{
    worker().request(
        panel_, StoreService::Access::Read,
        [](StoreService& service) {
            return openForReading(service) ? service.athletes() : std::vector<AthleteRecord>();
        },
        [this, select](const std::vector<AthleteRecord>& athletes) {
            if (!panel_)
                return;
            panel_->setRoster(athletes, select);
            athleteChosen(panel_->currentAthlete());
        });
}

void TestingDay::loadHistory(int64_t athleteId)
{
    if (athleteId <= 0)
        return;
    worker().request(
        panel_, StoreService::Access::Read,
        [athleteId](StoreService& service) {
            std::optional<AthleteHistory> h;
            if (openForReading(service))
                h = service.history(athleteId);
            return h;
        },
        [this, athleteId](const std::optional<AthleteHistory>& h) {
            if (h)
                histories_[athleteId] = *h;
        });
}

void TestingDay::athleteChosen(int64_t athleteId)
{
    if (phase_ == Phase::Arming || phase_ == Phase::Recording)
        return; // the roster is locked meanwhile
    if (phase_ == Phase::Result)
        accept();
    athleteId_ = athleteId;
    const AthleteRecord* a = panel_ ? panel_->currentAthleteRecord() : nullptr;
    athleteName_ = a ? a->name : QString();
    // Namesakes are told apart on the panel and in their folders.
    athleteLabel_ = a ? panel_->athleteLabelOf(a->id) : QString();
    athleteUid_ = a ? a->uid : QString();
    loadHistory(athleteId);
    showNext();
}

void TestingDay::batteryChosen()
{
    if (phase_ == Phase::Result)
        accept();
    // Another battery takes the day's trials as they are; only what was skipped starts afresh.
    skipped_.clear();
    showNext();
}

const Battery* TestingDay::battery() const
{
    return panel_ ? library_.battery(panel_->currentBattery()) : nullptr;
}

BatteryProgress TestingDay::progressOf(int64_t athleteId) const
{
    const Battery* b = battery();
    if (b == nullptr)
        return BatteryProgress();
    std::vector<BoardTrial> hers;
    for (const BoardTrial& t : knownDayTrials())
        if (t.athleteId == athleteId)
            hers.push_back(t);
    const auto skipped = skipped_.find(athleteId);
    return batteryProgressOf(*b, library_, hers,
                             skipped != skipped_.end() ? skipped->second : std::vector<bool>{});
}

std::vector<BoardTrial> TestingDay::knownDayTrials() const
{
    // The database's trials of the day, and what this panel knows better: its own trials not
    // there yet, and the ones redone or not weighed whose exclusion is on its way.
    std::vector<BoardTrial> out = dayTrials_;
    const int64_t today = localDay(currentStartTime());
    for (const DayTrial& t : trials_) {
        if (t.path.isEmpty() || localDay(t.startTime) != today)
            continue;
        const auto there = std::find_if(out.begin(), out.end(), [&](const BoardTrial& b) {
            return t.trialId > 0 && b.trialId == t.trialId;
        });
        if (there != out.end()) {
            if (t.excluded() && !there->excluded) {
                there->excluded = true;
                there->excludeReason = t.excludeReason().toStdString();
            }
            continue;
        }
        BoardTrial b;
        b.trialId = t.trialId;
        b.athlete = t.athlete.toStdString();
        b.athleteId = t.athleteId;
        b.time = t.startTime;
        b.testType = t.test;
        if (t.boxHeightM > 0.0)
            b.boxHeightM = t.boxHeightM;
        b.excluded = t.excluded();
        b.excludeReason = t.excludeReason().toStdString();
        out.push_back(std::move(b));
    }
    return out;
}

void TestingDay::showDayCount()
{
    if (panel_)
        panel_->setDayCount(QStringLiteral("Today: %1")
                                .arg(QString::fromStdString(dayCountText(knownDayTrials()))));
}

std::optional<size_t> TestingDay::nextItem() const
{
    const Battery* b = battery();
    if (!b || athleteId_ <= 0)
        return std::nullopt;
    return nextBatteryItem(*b, progressOf(athleteId_));
}

const Protocol* TestingDay::currentProtocol() const
{
    if (protocol_ && phase_ != Phase::Idle)
        return &*protocol_;
    return nextProtocol();
}

const Protocol* TestingDay::nextProtocol() const
{
    const Battery* b = battery();
    const auto item = nextItem();
    return b && item ? library_.protocol(b->items[*item].protocol) : nullptr;
}

void TestingDay::showNext()
{
    if (!panel_)
        return;
    showDayCount();
    if (phase_ != Phase::Idle)
        return;
    const Battery* b = battery();
    if (athleteId_ <= 0) {
        panel_->setNext(QStringLiteral("Choose an athlete"));
        panel_->setHint(QStringLiteral("Up and Down choose the athlete, Ctrl+F searches, Ctrl+N "
                                       "adds a new one."));
        return;
    }
    if (!b) {
        panel_->setNext(QStringLiteral("%1: choose a battery").arg(athleteLabel_));
        panel_->setHint({});
        return;
    }
    const auto item = nextItem();
    if (!item) {
        panel_->setNext(QStringLiteral("%1: the battery is done").arg(athleteLabel_));
        panel_->setHint(QStringLiteral("Space goes on to the next athlete; Up and Down choose "
                                       "another."));
        return;
    }
    panel_->setNext(QStringLiteral("%1: %2").arg(
        athleteLabel_,
        QString::fromStdString(batteryStepText(*b, library_, progressOf(athleteId_), *item))));
    panel_->setHint(QStringLiteral("Space arms the trial; N skips this protocol."));
}

void TestingDay::arm()
{
    if (!shown())
        return;
    switch (phase_) {
    case Phase::Arming:
    case Phase::Recording:
        return;
    case Phase::Result:
        // A trial that was not weighed is not accepted by the key that accepts.
        if (!trials_.empty() && !trials_.back().weighingFailed.isEmpty()) {
            panel_->setStatus(trials_.back().weighingFailed);
            return;
        }
        accept();
        if (nextItem())
            armCurrent();
        else
            moveToNextAthlete();
        return;
    case Phase::Idle:
        if (athleteId_ > 0 && battery() && !nextItem())
            moveToNextAthlete();
        else
            armCurrent();
        return;
    }
}

void TestingDay::accept()
{
    if (phase_ != Phase::Result)
        return;
    phase_ = Phase::Idle;
    showNext();
}

void TestingDay::moveToNextAthlete()
{
    if (!panel_)
        return;
    const QString done = athleteLabel_;
    if (panel_->selectNextAthlete()) {
        athleteChosen(panel_->currentAthlete());
        panel_->setStatus(QStringLiteral("%1 is done.").arg(done));
    } else {
        panel_->setStatus(
            QStringLiteral("%1 is done, and the last athlete of the list.").arg(done));
    }
}

void TestingDay::armCurrent()
{
    if (!panel_ || ctx_.recording.active())
        return;
    const Battery* b = battery();
    const auto item = nextItem();
    if (athleteId_ <= 0 || !b || !item) {
        showNext();
        return;
    }
    const Protocol* p = library_.protocol(b->items[*item].protocol);
    if (!p)
        return;
    // A test that was never saved is not replaced without the question Open asks.
    if (!ctx_.state.test.saved)
        (void)ctx_.host.offerToSave();
    protocol_ = *p;
    item_ = *item;
    phase_ = Phase::Arming;
    panel_->setBusy(true);
    panel_->setHint(QStringLiteral("Esc stops."));
    panel_->setNext(QStringLiteral("%1: %2").arg(
        athleteLabel_,
        QString::fromStdString(batteryStepText(*b, library_, progressOf(athleteId_), *item))));
    openGate();
}

void TestingDay::openGate()
{
    gate_.emplace(protocol_->start);
    if (protocol_->start == TrialStart::StartForce) {
        // The run itself waits for the start force: nothing to read before.
        startRecording();
        return;
    }
    if (!openPlateRun(ctx_.link, ctx_.state.checkRun, liveForceRun(ctx_.state))) {
        phase_ = Phase::Idle;
        panel_->setBusy(false);
        messageBox(ctx_.host.widget(), QString::fromLatin1(kErrorInCommunication));
        showNext();
        return;
    }
    gateOpen_ = true;
    gateClock_.start();
    panel_->setStatus((gateNote_.isEmpty() ? QString() : gateNote_ + QStringLiteral(". ")) +
                      QString::fromStdString(gate_->waitingText()));
    gateTimer_->start();
}

void TestingDay::closeGate()
{
    gateTimer_->stop();
    if (gateOpen_)
        ctx_.link.close();
    gateOpen_ = false;
}

void TestingDay::gateTick()
{
    if (!gateOpen_ || !gate_)
        return;
    const AcqRun& run = ctx_.state.checkRun;
    const int64_t now = gateClock_.elapsed();
    if (run.received == 0) {
        if (now > kNoReadingsMs) {
            closeGate();
            phase_ = Phase::Idle;
            panel_->setBusy(false);
            messageBox(ctx_.host.widget(), QString::fromLatin1(kErrorInCommunication));
            showNext();
        }
        return;
    }
    // The reader thread overwrites this one word; a whole old or new sample is read.
    const int32_t counts =
        std::atomic_ref<int32_t>(ctx_.state.checkBuffer[0]).load(std::memory_order_relaxed);
    const double force = counts * static_cast<double>(ctx_.state.calibration.gain);
    gate_->reading(force, now);
    if (!gate_->open()) {
        panel_->setStatus(
            QStringLiteral("%1%2 (plate: %3 kg)")
                .arg(gateNote_.isEmpty() ? QString() : gateNote_ + QStringLiteral(". "),
                     QString::fromStdString(gate_->waitingText()), kgText(force)));
        return;
    }
    gateNote_.clear();
    closeGate();
    startRecording();
}

void TestingDay::startRecording()
{
    const Protocol& p = *protocol_;
    const AthleteRecord* athlete = panel_->currentAthleteRecord();
    if (athlete)
        ctx_.state.subject = subjectOfAthlete(*athlete);
    ctx_.host.resetView();
    const TestStart start = protocolTestStart(p, currentStartTime());
    const int32_t visible = p.end == TrialEnd::Duration
                                ? start.limit
                                : static_cast<int32_t>(std::lround(p.safetyLimitS * 1000));
    if (!ctx_.recording.start(start, visible, RecordingOwner::TestingDay)) {
        phase_ = Phase::Idle;
        panel_->setBusy(false);
        showNext();
        return;
    }
    TestRecord& test = ctx_.state.test;
    if (test.kind == TestKind::Power)
        test.bodyMass = 0.0f; // weighed in the quiet standing
    ctx_.host.switchReport(start.kind == TestKind::Power ? ReportKind::PowerRunning
                                                         : ReportKind::ForceRunning,
                           bar::Stop);
    monitor_.emplace(p, ctx_.state.calibration.gain, settings_.analysis.takeoffThreshold);
    trialStart_ = start.startTime;
    phase_ = Phase::Recording;
    panel_->setStatus(QString::fromStdString(monitor_->statusText()));
}

void TestingDay::monitorTick()
{
    if (phase_ != Phase::Recording || !monitor_ || !ctx_.recording.active())
        return;
    TestRecord& test = ctx_.state.test;
    const AcqRun& run = ctx_.recording.run();
    if (run.waitingForStart != 0) {
        panel_->setStatus(protocol_->start == TrialStart::FromBox
                              ? QStringLiteral("Armed: waiting for the contact")
                              : QStringLiteral("Armed: waiting for the start force of %1 N")
                                    .arg(protocol_->startForceN));
        return;
    }
    const int32_t count = run.count;
    monitor_->update(test.samples.data(), count);
    if (test.kind == TestKind::Power && test.bodyMass <= 0.0f && monitor_->bodyWeightN() > 0.0)
        // Until the end weighs it as the analysis does; a STOP keeps this one.
        test.bodyMass = static_cast<float>(monitor_->bodyWeightN() / kGravity);
    panel_->setStatus(QStringLiteral("%1  \u00b7  %2 s")
                          .arg(QString::fromStdString(monitor_->statusText()), seconds(count)));
    if (!monitor_->over())
        return;
    weighPowerTrial(count);
    ctx_.recording.end();
}

bool TestingDay::forceWithinAxis(const TestRecord& test, const AxisRange& axis)
{
    for (int32_t i = 0; i <= std::clamp(test.sampleCount, 0, kMaxSamples); ++i) {
        const double f = quantityAt(test, i, Quantity::F);
        if (f > axis.max || f < axis.min)
            return false;
    }
    return true;
}

bool TestingDay::weighingFailed() const
{
    // The protocols that weigh the athlete standing before the movement; a drop jump is weighed
    // after its landing, by its analysis.
    return protocol_ && monitor_ && protocol_->start != TrialStart::FromBox &&
           protocol_->end == TrialEnd::Movement && !(monitor_->bodyWeightN() > 0.0);
}

void TestingDay::weighPowerTrial(int32_t count)
{
    TestRecord& test = ctx_.state.test;
    if (test.kind != TestKind::Power)
        return;
    if (weighingFailed()) {
        // No stretch of the recording is the athlete standing still: no body weight is stored.
        test.bodyMass = 0.0f;
        return;
    }
    const float mass = weighedBodyMass(test, count, settings_.analysis.takeoffThreshold);
    if (mass > 0.0f)
        test.bodyMass = mass;
}

void TestingDay::stopRecording()
{
    if (!ctx_.recording.active())
        return;
    weighPowerTrial(ctx_.recording.run().count);
    ctx_.recording.stop();
}

void TestingDay::recordingFinished(RecordingEnd how)
{
    if (phase_ != Phase::Recording || !monitor_)
        return;
    const TestRecord& test = ctx_.state.test;
    const bool kept = test.dataPresent && test.startTime == trialStart_ && test.sampleCount > 0;
    if (kept) {
        switch (how) {
        case RecordingEnd::Completed:
            completeTrial(monitor_->over() ? monitor_->ending() : runEnding(*protocol_));
            return;
        case RecordingEnd::Ended:
            completeTrial(monitor_->ending());
            return;
        case RecordingEnd::Stopped:
            completeTrial(TrialEnding::None);
            return;
        }
    }
    phase_ = Phase::Idle;
    panel_->setBusy(false);
    panel_->setStatus(how == RecordingEnd::Stopped
                          ? QStringLiteral("Stopped before anything was recorded.")
                          : QStringLiteral("Nothing was recorded."));
    ctx_.host.switchReport(ReportKind::None, 0);
    showNext();
}

void TestingDay::discardRecording()
{
    TestRecord& test = ctx_.state.test;
    test.dataPresent = false;
    test.saved = true;
    ctx_.host.resetView();
}

void TestingDay::steppedOffWhileWeighing()
{
    // Nothing a trial could hold happened: the recording goes and the same trial is armed
    // again, waiting for the athlete on the plate.
    discardRecording();
    phase_ = Phase::Idle;
    panel_->setBusy(false);
    gateNote_ = QStringLiteral("stepped off: step on again");
    panel_->setStatus(gateNote_);
    armCurrent();
}

void TestingDay::completeTrial(TrialEnding ending)
{
    QElapsedTimer clock;
    clock.start();
    const Protocol p = *protocol_;
    TestRecord& test = ctx_.state.test;
    const bool notWeighed = weighingFailed();
    if (notWeighed && ending == TrialEnding::SteppedOff) {
        steppedOffWhileWeighing();
        return;
    }
    if (notWeighed && ending == TrialEnding::None && monitor_->landings() == 0 &&
        monitor_->stage() != TrialStage::InFlight) {
        // Stopped while the athlete was being weighed: nothing happened that a trial could hold.
        discardRecording();
        phase_ = Phase::Idle;
        panel_->setBusy(false);
        panel_->setStatus(QStringLiteral("Stopped before the weighing ended: nothing is kept."));
        showNext();
        return;
    }
    phase_ = Phase::Result;

    // The result at once: the analysis of the protocol's test type and the card; none of its
    // numbers when the athlete was never weighed.
    const AnalysisResult result = analyzeTest(test, p.test, settings_.analysis);
    const auto history = histories_.find(athleteId_);
    const QString failed =
        notWeighed ? QStringLiteral("jumped before the weighing ended: press R") : QString();
    const AthleteHistory* earlier = history != histories_.end() ? &history->second : nullptr;
    // A drop jump is compared with the drop jumps from its box alone.
    std::optional<AthleteHistory> sameBox;
    if (earlier != nullptr && p.test == TestType::Drop && p.boxHeightM > 0.0)
        earlier = &sameBox.emplace(sameBoxHistory(*earlier, p.test, {}, p.boxHeightM));
    TrialCard card = trialCard(result, earlier, settings_.swc, localDay(test.startTime));
    if (!failed.isEmpty())
        card = untrustedCard(card, failed.toStdString());
    const QString time =
        QDateTime::fromSecsSinceEpoch(test.startTime).toString(QStringLiteral("HH:mm:ss"));
    panel_->card()->showCard(card, QStringLiteral("%1 \u00b7 %2 \u00b7 %3%4")
                                       .arg(athleteLabel_, QString::fromStdString(p.name), time,
                                            QString::fromLatin1(endingWords(ending))));
    lastResultMs_ = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    // The analyses and the curve graph follow the protocol's test type.
    ctx_.paths.testType = p.test;
    ctx_.paths.testTypeStartTime = test.startTime;
    const bool bars = test.kind == TestKind::Force && p.end == TrialEnd::Repetitions;
    ctx_.host.runViewCommand(bars ? cmd::BarGraph : cmd::CurveGraph);
    ctx_.view.phases = result.phases;
    // A landing beyond Graph setup's force axis is shown whole: the axes fit the trial, as Fit
    // does, until Whole Graph.
    if (!bars && !forceWithinAxis(test, ctx_.state.settings.axes[Quantity::F]))
        (void)fitAxes(ctx_.view, test, ctx_.state.settings);
    ctx_.host.invalidate();

    DayTrial trial;
    trial.athleteId = athleteId_;
    trial.athlete = athleteName_;
    trial.athleteUid = athleteUid_;
    trial.protocol = p.key;
    trial.test = p.test;
    trial.item = item_;
    trial.startTime = test.startTime;
    trial.ending = ending;
    trial.card = card;
    trial.boxHeightM = p.boxHeightM;
    trial.weighingFailed = failed;
    trial.path = keepTrial(p, athleteLabel_);
    trials_.push_back(trial);
    if (!trial.path.isEmpty())
        fileTrial(trials_.size() - 1);
    panel_->setBusy(false);
    panel_->setStatus(trial.path.isEmpty()
                          ? QStringLiteral("The trial is not saved: File > Save keeps it.")
                          : QStringLiteral("Saved as %1")
                                .arg(QDir::toNativeSeparators(
                                    QFileInfo(trial.path).dir().dirName() + QLatin1Char('/') +
                                    QFileInfo(trial.path).fileName())));
    const Battery* b = battery();
    const auto following = nextItem();
    if (!failed.isEmpty())
        panel_->setHint(QStringLiteral("Not accepted: R redoes it, N goes on without it."));
    else
        panel_->setHint(
            following && b
                ? QStringLiteral("Space accepts and arms the next: %1.")
                      .arg(QString::fromStdString(
                          batteryStepText(*b, library_, progressOf(athleteId_), *following)))
                : QStringLiteral("Space accepts; the battery is done, the next athlete follows."));
    showDayCount();
}

QString TestingDay::keepTrial(const Protocol& p, const QString& athlete)
{
    const SavedTrial saved = saveTrial(ctx_.paths, athlete, QString::fromStdString(p.key),
                                       ctx_.state.subject, ctx_.state.test);
    if (saved.path.isEmpty())
        messageBox(ctx_.host.widget(),
                   QStringLiteral("The trial could not be saved:\n%1\n\nSave it with File → Save.")
                       .arg(saved.message),
                   MessageIcon::Warning);
    return saved.path;
}

void TestingDay::fileTrial(size_t index)
{
    const DayTrial& t = trials_[index];
    RecordingFacts facts;
    facts.testType = t.test;
    if (t.test == TestType::Drop && t.boxHeightM > 0.0)
        facts.boxHeightM = t.boxHeightM;
    if (t.athleteId > 0) {
        facts.athleteId = t.athleteId;
        // Into the sidecar as well: a trial that waits for the server keeps its athlete.
        facts.athleteUid = t.athleteUid;
        facts.athleteName = t.athlete;
    }
    addSavedRecordingToDatabase(ctx_.host.widget(), ctx_.store, t.path, facts, panel_,
                                [this, index](const SavedRecording& saved) {
                                    if (index < trials_.size()) {
                                        trials_[index].trialId = saved.trialId;
                                        if (trials_[index].excluded())
                                            excludeTrial(index);
                                    }
                                    refreshDay();
                                });
}

void TestingDay::excludeTrial(size_t index)
{
    const int64_t id = trials_[index].trialId;
    if (id <= 0)
        return; // excluded once the database has it
    const QString reason = trials_[index].excludeReason();
    worker().request(
        panel_,
        [id, reason](StoreService& service) {
            return openForWriting(service) && service.excludeTrial(id, reason);
        },
        [this](bool) { refreshDay(); });
}

void TestingDay::redo()
{
    if (phase_ != Phase::Result || trials_.empty() || !panel_)
        return;
    DayTrial& t = trials_.back();
    t.redone = true;
    excludeTrial(trials_.size() - 1);
    panel_->card()->markRedone();
    phase_ = Phase::Idle;
    panel_->setStatus(QStringLiteral("The last trial is kept and excluded as redone."));
    armCurrent();
}

void TestingDay::next()
{
    if (!panel_ || phase_ == Phase::Arming || phase_ == Phase::Recording)
        return;
    accept();
    if (const auto item = nextItem()) {
        std::vector<bool>& skipped = skipped_[athleteId_];
        skipped.resize(std::max(skipped.size(), *item + 1), false);
        skipped[*item] = true;
    }
    if (nextItem())
        showNext();
    else
        moveToNextAthlete();
}

void TestingDay::cancel()
{
    switch (phase_) {
    case Phase::Arming:
        closeGate();
        phase_ = Phase::Idle;
        panel_->setBusy(false);
        panel_->setStatus(QStringLiteral("Not armed."));
        showNext();
        return;
    case Phase::Recording:
        stopRecording();
        return;
    case Phase::Result:
        accept();
        return;
    case Phase::Idle:
        return;
    }
}

namespace {

// The New athlete dialog, filled with what was typed before; false when cancelled.
bool askNewAthlete(QWidget* parent, AthleteRecord& record)
{
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("New athlete"));
    auto* form = new QFormLayout(&dlg);
    auto* name = new QLineEdit(record.name, &dlg);
    name->setObjectName(QStringLiteral("newAthleteName"));
    auto* sex = new QComboBox(&dlg);
    sex->setObjectName(QStringLiteral("newAthleteSex"));
    sex->addItem(QStringLiteral("not given"), QString());
    sex->addItem(QStringLiteral("female"), QStringLiteral("female"));
    sex->addItem(QStringLiteral("male"), QStringLiteral("male"));
    sex->setCurrentIndex(std::max(0, sex->findData(record.sex)));
    auto* born =
        new QLineEdit(record.birthYear ? QString::number(*record.birthYear) : QString(), &dlg);
    born->setObjectName(QStringLiteral("newAthleteBirthYear"));
    born->setValidator(new QIntValidator(1900, QDate::currentDate().year(), born));
    born->setPlaceholderText(QStringLiteral("optional"));
    auto* team = new QLineEdit(record.team, &dlg);
    team->setObjectName(QStringLiteral("newAthleteTeam"));
    team->setPlaceholderText(QStringLiteral("optional"));
    form->addRow(QStringLiteral("&Name (as it is spelt)"), name);
    form->addRow(QStringLiteral("&Sex"), sex);
    form->addRow(QStringLiteral("&Year of birth"), born);
    form->addRow(QStringLiteral("&Team"), team);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
        if (name->text().trimmed().isEmpty()) {
            messageBox(&dlg, QStringLiteral("An athlete needs a name."), MessageIcon::Warning);
            return;
        }
        if (!born->text().isEmpty() && !born->hasAcceptableInput()) {
            messageBox(&dlg,
                       QStringLiteral("The year of birth is a year between 1900 and %1.")
                           .arg(QDate::currentDate().year()),
                       MessageIcon::Warning);
            return;
        }
        dlg.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (!record.name.isEmpty())
        (record.birthYear || !record.team.isEmpty() ? team : born)->setFocus();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    record.name = name->text().trimmed();
    record.sex = sex->currentData().toString();
    record.birthYear = born->text().isEmpty() ? std::nullopt : std::optional(born->text().toInt());
    record.team = team->text().trimmed();
    return true;
}

QString trialsText(int trials)
{
    return trials == 0   ? QStringLiteral("no trials")
           : trials == 1 ? QStringLiteral("1 trial")
                         : QStringLiteral("%1 trials").arg(trials);
}

} // namespace

void TestingDay::newAthlete()
{
    if (!panel_ || phase_ == Phase::Arming || phase_ == Phase::Recording)
        return;
    AthleteRecord record;
    while (askNewAthlete(panel_, record)) {
        const std::vector<AthleteRecord> same = namesakesOf(record.name, panel_->roster());
        if (same.empty()) {
            addAthlete(record);
            return;
        }
        // A name that is there is offered, not made twice.
        QStringList choices;
        QString text;
        if (same.size() == 1) {
            const AthleteRecord& a = same.front();
            const QString whom = a.sex == QLatin1String("female") ? QStringLiteral("her")
                                 : a.sex == QLatin1String("male") ? QStringLiteral("him")
                                                                  : QStringLiteral("this athlete");
            text = QStringLiteral("%1 is in the database (%2): use %3?")
                       .arg(athleteLabel(a, panel_->roster()), trialsText(a.trialCount), whom);
            choices << QStringLiteral("Use %1").arg(whom);
        } else {
            QStringList listed;
            for (const AthleteRecord& a : same) {
                const QString label = athleteLabel(a, panel_->roster());
                listed << QStringLiteral("%1, %2").arg(label, trialsText(a.trialCount));
                choices << QStringLiteral("Use %1").arg(label);
            }
            text = QStringLiteral("%1 is in the database %2 times (%3): which one?")
                       .arg(record.name)
                       .arg(same.size())
                       .arg(listed.join(QStringLiteral("; ")));
        }
        choices << QStringLiteral("Add a namesake...");
        const int chosen = askChoice(ctx_.host.widget(), text, choices);
        if (chosen < 0)
            return;
        if (chosen < static_cast<int>(same.size())) {
            panel_->selectAthlete(same[static_cast<size_t>(chosen)].id);
            athleteChosen(panel_->currentAthlete());
            return;
        }
        // A namesake on purpose: what tells the two apart is asked for until it is given.
        const QString details = namesakeDetails(record);
        bool apart = !details.isEmpty();
        for (const AthleteRecord& a : same)
            apart = apart && namesakeDetails(a) != details;
        if (apart) {
            addAthlete(record);
            return;
        }
        messageBox(ctx_.host.widget(),
                   QStringLiteral("A second %1 needs a year of birth or a team that the other "
                                  "one does not have, so that every list tells them apart.")
                       .arg(record.name),
                   MessageIcon::Information);
    }
}

void TestingDay::addAthlete(const QString& name, const QString& sex)
{
    AthleteRecord record;
    record.name = name;
    record.sex = sex;
    addAthlete(record);
}

void TestingDay::addAthlete(const AthleteRecord& record)
{
    ensureUi();
    const QString name = record.name;
    worker().request(
        panel_,
        [record](StoreService& service) {
            std::pair<std::optional<int64_t>, QString> out;
            if (openForWriting(service))
                out.first = service.createAthlete(record);
            out.second = service.error();
            return out;
        },
        [this, name](const std::pair<std::optional<int64_t>, QString>& made) {
            if (!made.first) {
                messageBox(ctx_.host.widget(),
                           QStringLiteral("%1 could not be added: %2").arg(name, made.second),
                           MessageIcon::Warning);
                return;
            }
            reloadRoster(*made.first);
        });
}

DayBoardWindow* TestingDay::showBoard()
{
    if (!board_) {
        board_ = new DayBoardWindow(
            worker(),
            [this] {
                const Battery* b = battery();
                return b != nullptr ? boardTestsOf(*b, library_) : std::vector<BoardTest>{};
            },
            ctx_.paths.dataDirectory, ctx_.host.widget()->window());
        board_->setAttribute(Qt::WA_DeleteOnClose);
        // Over the main window's view, where the coach looks, rather than where the window
        // system puts a new window.
        const QRect frame = ctx_.host.widget()->window()->geometry();
        board_->move(frame.x() + std::max(0, frame.width() - board_->width()) / 2,
                     frame.y() + std::max(0, frame.height() - board_->height()) / 3);
    }
    // The panel reads the day again with the board: both give one count.
    refreshDay();
    board_->show();
    board_->raise();
    return board_;
}

void TestingDay::refreshDay()
{
    if (board_)
        board_->refresh();
    // The day's trials from the database: the count and where each athlete stands (after a
    // restart too). The baselines stay those of the days before.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    worker().request(
        panel_, StoreService::Access::Read,
        [now](StoreService& service) { return dayBoardTrials(service, now); },
        [this](const std::optional<std::vector<BoardTrial>>& trials) {
            if (!trials)
                return;
            dayTrials_ = *trials;
            showNext();
        });
}

void TestingDay::editProtocols()
{
    if (phase_ == Phase::Arming || phase_ == Phase::Recording)
        return;
    ensureUi();
    ProtocolsDialog dlg(library_, ctx_.host.widget());
    if (dlg.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!saveProtocolLibrary(ctx_.paths.programDirectory, dlg.library(), error)) {
        messageBox(ctx_.host.widget(),
                   QStringLiteral("The protocols were not kept: %1.").arg(error),
                   MessageIcon::Warning);
        return;
    }
    if (sharesProtocols(ctx_.store.home())) {
        // Every station of the team gets them; the home keeps them meanwhile.
        const QString home = ctx_.paths.programDirectory;
        worker().request(
            ctx_.host.widget(), StoreService::Access::Write,
            [home](StoreService& service) {
                QString error;
                if (!service.isOpen())
                    error = service.error();
                else if (!pushSharedProtocols(service, home, error) && error.isEmpty())
                    error = service.error();
                return error;
            },
            [this](const QString& problem) {
                if (!problem.isEmpty())
                    messageBox(ctx_.host.widget(),
                               QStringLiteral("The protocols are kept in this home, but the team "
                                              "server did not take them: %1")
                                   .arg(problem),
                               MessageIcon::Warning);
            });
    }
    reloadLibrary();
}
