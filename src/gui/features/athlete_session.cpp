#include "gui/features/athlete_session.h"

#include "core/datafiles/cp1252.h"
#include "core/datafiles/data_file.h"
#include "gui/features/athletes_window.h"
#include "gui/features/database_commands.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

AthleteSession::AthleteSession(const ViewContext& context,
                               std::function<void(const QString&)> openTrial)
    : ViewFeature(context), openTrial_(std::move(openTrial)), timer_(std::make_unique<QTimer>())
{
    // A test ends on the view's own timer; the save follows within a quarter second.
    timer_->setInterval(250);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { (void)saveCompletedTest(); });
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
    default:
        return false;
    }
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
        hooks.openTrial = [this](const QString& path) {
            if (ctx_.state.test.idle && openTrial_)
                openTrial_(path);
        };
        hooks.useForNextTest = [this](const SubjectInfo& s) { startSession(s); };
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

void AthleteSession::startSession(const SubjectInfo& subject)
{
    ctx_.state.subject = subject;
    // A test already in memory is not this athlete's: it stays for Save as before.
    const TestRecord& test = ctx_.state.test;
    skipStart_ =
        test.dataPresent && !test.saved ? std::optional<int32_t>(test.startTime) : std::nullopt;
    active_ = true;
    trials_ = 0;
    files_.clear();
    timer_->start();
    showStatus();
}

void AthleteSession::endSession()
{
    if (!active_)
        return;
    (void)saveCompletedTest();
    active_ = false;
    timer_->stop();
    showStatus();
}

QString AthleteSession::sessionFileName(const QString& athlete, int64_t startTime, TestKind kind)
{
    QString folder = athlete.simplified();
    // A name is a folder name: no separators, no leading dots.
    folder.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    while (folder.startsWith(QLatin1Char('.')))
        folder.remove(0, 1);
    if (folder.isEmpty())
        folder = QStringLiteral("athlete");
    const QString stamp =
        QDateTime::fromSecsSinceEpoch(startTime).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    return QStringLiteral("%1/%2_%3.%4")
        .arg(folder, stamp,
             kind == TestKind::Power ? QStringLiteral("jump") : QStringLiteral("force"),
             kind == TestKind::Power ? QStringLiteral("v42") : QStringLiteral("t42"));
}

QString AthleteSession::saveCompletedTest()
{
    TestRecord& test = ctx_.state.test;
    if (!active_ || !test.idle || !test.dataPresent || test.saved || test.sampleCount <= 0 ||
        (skipStart_ && *skipStart_ == test.startTime))
        return {};
    const QString athlete = QString::fromStdString(utf8FromCp1252(ctx_.state.subject.name));
    const QString data = ctx_.paths.dataDirectory.isEmpty()
                             ? QDir(ctx_.paths.programDirectory).filePath(QStringLiteral("DATA"))
                             : ctx_.paths.dataDirectory;
    QString path = QDir(data).filePath(sessionFileName(athlete, test.startTime, test.kind));
    // Two tests in one second: the second gets a number.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(data)
                   .filePath(sessionFileName(athlete, test.startTime, test.kind))
                   .replace(QRegularExpression(QStringLiteral("\\.(t42|v42)$")),
                            QStringLiteral("-%1.\\1").arg(n));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const FileResult saved = saveTestFile(path.toStdString(), ctx_.state.subject, test);
    if (!saved.ok) {
        // Told once: the test stays unsaved in memory, and Save still works.
        timer_->stop();
        messageBox(ctx_.host.widget(),
                   QStringLiteral("The test could not be saved for the session:\n%1\n\nSave it "
                                  "with File → Save.")
                       .arg(QString::fromStdString(saved.message)),
                   MessageIcon::Warning);
        active_ = false;
        showStatus();
        return {};
    }
    ctx_.paths.currentDataPath = path;
    ++trials_;
    files_ << path;
    addSavedRecordingToDatabase(ctx_.host.widget(), ctx_.store, path);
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
    status_->setText(QStringLiteral("Session: %1 - %2 trial(s)")
                         .arg(QString::fromStdString(utf8FromCp1252(ctx_.state.subject.name)))
                         .arg(trials_));
    status_->show();
}
