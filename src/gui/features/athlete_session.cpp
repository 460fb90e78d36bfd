#include "gui/features/athlete_session.h"

#include "core/datafiles/cp1252.h"
#include "core/datafiles/data_file.h"
#include "gui/dialogs/subject_dialog.h"
#include "gui/features/athletes_window.h"
#include "gui/features/database_commands.h"
#include "gui/features/trial_filing.h"
#include "gui/features/view_recording.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStatusBar>

#include <cmath>

AthleteSession::AthleteSession(const ViewContext& context,
                               std::function<void(const QString&, const QString&)> openTrial)
    : ViewFeature(context), openTrial_(std::move(openTrial))
{
    // A new test is the session athlete's, whatever trial was looked at before; a finished one
    // is saved at once.
    QObject::connect(&ctx_.recording, &ViewRecording::started, &ctx_.recording,
                     [this](RecordingOwner owner) {
                         if (active_ && owner == RecordingOwner::Measurement)
                             ctx_.state.subject = subject_;
                     });
    QObject::connect(&ctx_.recording, &ViewRecording::finished, &ctx_.recording,
                     [this](RecordingOwner owner, RecordingEnd) {
                         if (owner == RecordingOwner::Measurement)
                             (void)saveCompletedTest();
                     });
}

AthleteSession::~AthleteSession()
{
    if (window_)
        delete window_.data();
}

bool AthleteSession::onCommand(int id)
{
    switch (id) {
    case cmd::Athletes:
        (void)showAthletesWindow();
        return true;
    case cmd::EndSession:
        endSession();
        return true;
    case cmd::SubjectInfo:
        // Outside a session the frame's Subject Info does as it always did.
        if (!active_)
            return false;
        editSubject();
        return true;
    default:
        return false;
    }
}

void AthleteSession::onReportShown(ReportKind kind)
{
    (void)kind;
    // A file opened (the view is reset for it): another athlete's trial is only looked at.
    watch();
}

void AthleteSession::onAnalysisSettingsChanged()
{
    // Its trends and team status show the new smallest worthwhile change, and reanalysed values.
    if (window_)
        (void)window_->reload();
}

AthletesWindow* AthleteSession::showAthletesWindow()
{
    if (!window_) {
        AthletesWindow::Hooks hooks;
        // Not while a test runs: the record is being filled.
        hooks.openTrial = [this](const QString& path, const QString& key) {
            if (ctx_.state.test.idle && openTrial_)
                openTrial_(path, key);
        };
        hooks.useForNextTest = [this](const SubjectInfo& s) {
            // The athlete shown is the one chosen: its id and exact name travel with it.
            const bool known = window_ && window_->selectedAthlete() > 0;
            startSession(s, known ? window_->selectedAthlete() : 0,
                         known ? QString::fromStdString(window_->history().name) : QString());
        };
        // A window of its own beside the main window, not modal.
        window_ = new AthletesWindow(ctx_.store, std::move(hooks), ctx_.host.widget()->window());
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->placeBeside(ctx_.host.widget()->window());
    }
    (void)window_->reload();
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_;
}

void AthleteSession::startSession(const SubjectInfo& subject, int64_t athleteId,
                                  const QString& athleteName)
{
    // A test in memory belongs to the subject it was recorded for: saved under that one first.
    (void)ctx_.host.offerToSave();
    subject_ = subject;
    athleteName_ =
        athleteName.isEmpty() ? QString::fromStdString(utf8FromCp1252(subject.name)) : athleteName;
    if (!athleteName.isEmpty())
        subject_.name = cp1252NearestFromUtf8(athleteName.toStdString());
    athleteId_ = athleteId;
    ctx_.state.subject = subject_;
    // A test still unsaved is not this athlete's: it stays for Save as before.
    const TestRecord& test = ctx_.state.test;
    skipStart_ =
        test.dataPresent && !test.saved ? std::optional<int32_t>(test.startTime) : std::nullopt;
    toldAbout_ = 0;
    active_ = true;
    trials_ = 0;
    files_.clear();
    showStatus();
}

void AthleteSession::endSession()
{
    if (!active_)
        return;
    (void)saveCompletedTest();
    active_ = false;
    showStatus();
}

void AthleteSession::watch()
{
    if (!active_)
        return;
    TestRecord& test = ctx_.state.test;
    if (!test.idle)
        return;
    const bool opened = test.dataPresent && test.saved &&
                        ctx_.paths.currentDataStartTime == test.startTime &&
                        !files_.contains(ctx_.paths.currentDataPath);
    if (!opened || ctx_.state.subject.name == subject_.name || toldAbout_ == test.startTime)
        return;
    toldAbout_ = test.startTime;
    showStatus();
    messageBox(
        ctx_.host.widget(),
        QStringLiteral("This is a trial of %1. The session for %2 goes on: the next tests "
                       "are saved under %2.\n\nTo test %1, choose %1 in the athletes window "
                       "and click Use for next test, or end the session.")
            .arg(QString::fromStdString(utf8FromCp1252(ctx_.state.subject.name)), athleteName_),
        MessageIcon::Information);
}

void AthleteSession::editSubject()
{
    SubjectInfo edited = ctx_.state.test.idle ? subject_ : ctx_.state.subject;
    SubjectDialog dlg(edited, ctx_.host.widget());
    if (dlg.runModal() != kIdOk)
        return;
    if (edited.name == subject_.name) {
        // The same athlete's details: the session goes on with them.
        subject_ = edited;
        ctx_.state.subject = edited;
        return;
    }
    const int saved = trials_;
    const QString previous = athleteName_;
    endSession();
    ctx_.state.subject = edited;
    messageBox(ctx_.host.widget(),
               QStringLiteral("The session for %1 has ended (%2). The next tests are %3's and are "
                              "kept with File → Save.\n\nTo save every test at once again, choose "
                              "the athlete in the athletes window and click Use for next test.")
                   .arg(previous,
                        saved == 1 ? QStringLiteral("1 trial saved")
                                   : QStringLiteral("%1 trials saved").arg(saved),
                        QString::fromStdString(utf8FromCp1252(edited.name))),
               MessageIcon::Information);
}

QString AthleteSession::saveCompletedTest()
{
    TestRecord& test = ctx_.state.test;
    if (!active_ || !test.idle || !test.dataPresent || test.saved || test.sampleCount <= 0 ||
        (skipStart_ && *skipStart_ == test.startTime))
        return {};
    // The session's athlete, whatever subject the window showed last.
    const SavedTrial saved = saveTrial(ctx_.paths, athleteName_, testWord(test), subject_, test);
    if (saved.path.isEmpty()) {
        // Told once: the test stays unsaved in memory, and Save still works.
        messageBox(ctx_.host.widget(),
                   QStringLiteral("The test could not be saved for the session:\n%1\n\nSave it "
                                  "with File → Save.")
                       .arg(saved.message),
                   MessageIcon::Warning);
        active_ = false;
        showStatus();
        return {};
    }
    const QString path = saved.path;
    ++trials_;
    files_ << path;
    RecordingFacts facts;
    if (athleteId_ > 0) {
        facts.athleteId = athleteId_;
        // Kept beside the file too: a save that waits for the server keeps its athlete.
        facts.athleteName = athleteName_;
    }
    addSavedRecordingToDatabase(ctx_.host.widget(), ctx_.store, path, facts);
    showStatus();
    if (window_)
        (void)window_->reload();
    return path;
}

void AthleteSession::showStatus()
{
    auto* main = qobject_cast<QMainWindow*>(ctx_.host.widget()->window());
    if (main == nullptr)
        return;
    if (!status_) {
        status_ = new QLabel(main->statusBar());
        status_->setObjectName(QStringLiteral("sessionStatus"));
        main->statusBar()->insertPermanentWidget(0, status_);
    }
    if (!active_) {
        status_->hide();
        return;
    }
    status_->setText(QStringLiteral("Session: %1 - %2")
                         .arg(athleteName_, trials_ == 1
                                                ? QStringLiteral("1 trial")
                                                : QStringLiteral("%1 trials").arg(trials_)));
    status_->show();
}
