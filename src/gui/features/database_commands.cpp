#include "gui/features/database_commands.h"

#include "gui/dialogs/analysis_settings_dialog.h"
#include "gui/dialogs/database_dialog.h"
#include "gui/dialogs/export_options_dialog.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"
#include "store/analysis_settings.h"
#include "store/export_import.h"
#include "store/store_home.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

namespace {

// The files refused, ten at most, a line each with its reason.
QString refusedLines(const ImportSummary& s)
{
    constexpr size_t kListed = 10;
    QString text;
    for (size_t i = 0; i < s.refused.size() && i < kListed; ++i)
        text += QStringLiteral("\n%1: %2")
                    .arg(QDir::toNativeSeparators(s.refused[i].first), s.refused[i].second);
    if (s.refused.size() > kListed)
        text += QStringLiteral("\n… and %1 more").arg(s.refused.size() - kListed);
    return text;
}

// Told once: set by the first save that could not reach the database, cleared by one that did.
bool unreachableTold = false;

void tellNotInDatabase(QWidget* parent, const QString& file, const QString& why)
{
    if (unreachableTold)
        return;
    unreachableTold = true;
    messageBox(parent,
               QStringLiteral("The recording is saved in %1, but it is not yet in the database.\n\n"
                              "%2\n\nIt will be added at the next start of the program, or by "
                              "'tensa42-cli db sync'.")
                   .arg(QDir::toNativeSeparators(file), why),
               MessageIcon::Warning);
}

// A progress dialog fed by the worker's progress signal; Cancel cancels the worker's job. It
// stays up, saying so, until the job answers.
QProgressDialog* workerProgress(StoreWorker& worker, const QString& label, const QString& title,
                                QWidget* parent)
{
    auto* progress = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, parent);
    progress->setObjectName(QStringLiteral("storeProgress"));
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(&worker, &StoreWorker::progress, progress,
                     [progress](int done, int total, const QString& file) {
                         if (progress->wasCanceled())
                             return;
                         progress->setMaximum(total);
                         progress->setValue(done);
                         if (!file.isEmpty())
                             progress->setLabelText(QStringLiteral("%1 of %2: %3")
                                                        .arg(done + 1)
                                                        .arg(total)
                                                        .arg(QFileInfo(file).fileName()));
                     });
    QObject::connect(progress, &QProgressDialog::canceled, &worker, [progress, &worker] {
        worker.cancel();
        progress->setLabelText(QStringLiteral("Cancelling after the file being read…"));
        progress->show();
    });
    progress->show();
    return progress;
}

// The database could not be opened: the summary of a job that did nothing.
ImportSummary notOpened(const StoreService& service)
{
    ImportSummary s;
    s.failure = service.error();
    return s;
}

} // namespace

bool DatabaseCommands::onCommand(int id)
{
    switch (id) {
    case cmd::ImportFolder:
        importFolder();
        return true;
    case cmd::DatabaseSetup:
        chooseDatabase();
        return true;
    case cmd::AnalysisSettings:
        editAnalysisSettings();
        return true;
    default:
        return false;
    }
}

void DatabaseCommands::importFolder()
{
    QWidget* parent = ctx_.host.widget();
    ProgramStore& store = ctx_.store;
    if (!store.hasHome())
        return;
    StoreWorker* worker = store.worker();
    if (worker == nullptr) {
        messageBox(parent, store.problem(), MessageIcon::Warning);
        return;
    }
    QFileDialog dlg(parent, QStringLiteral("Import folder"));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setDirectory(store.home().dataDirectory);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString folder = dlg.selectedFiles().constFirst();
    // What the folder's exports leave open is asked before anything is imported; read on the
    // worker, as the import is.
    QPointer<QWidget> guard(parent);
    worker->requestApart(
        parent, [folder](StoreService&) { return openExports(folder, {}); },
        [this, guard, folder](const OpenExports& open) {
            if (!guard)
                return;
            if (open.refused == 0) {
                importFolderWith(folder, {}, false);
                return;
            }
            ExportAnswers answers;
            answers.options = open.kept.options;
            answers.testType = open.kept.testType;
            const QString message =
                QStringLiteral("%1 of the %2 exports in %3 cannot be read without more to go "
                               "on. The first, %4:\n%5")
                    .arg(open.refused)
                    .arg(open.exports)
                    .arg(QDir::toNativeSeparators(folder),
                         QDir::toNativeSeparators(QDir(folder).relativeFilePath(open.firstFile)),
                         open.message);
            if (!askExportOptions(guard, {QStringLiteral("Import folder"), message, true}, answers))
                return;
            ExportImportSettings given;
            given.options = answers.options;
            given.testType = answers.testType;
            importFolderWith(folder, given, answers.keep);
        });
}

void DatabaseCommands::importFolderWith(const QString& folder, const ExportImportSettings& given,
                                        bool keep)
{
    QWidget* parent = ctx_.host.widget();
    StoreWorker* worker = ctx_.store.worker();
    if (worker == nullptr)
        return;
    QProgressDialog* progress = workerProgress(
        *worker, QStringLiteral("Importing %1").arg(QDir::toNativeSeparators(folder)),
        QStringLiteral("Import folder"), parent);
    worker->request(
        progress, StoreService::Access::Create,
        [folder, given, keep, report = worker->progressReporter()](StoreService& service) {
            if (!service.isOpen())
                return notOpened(service);
            // For this import only: the next reads the folder's file alone.
            service.setExportImport(given);
            ImportSummary s = service.importFolders({folder}, report, keep);
            service.setExportImport({});
            return s;
        },
        [progress, parent = QPointer<QWidget>(parent)](const ImportSummary& s) {
            progress->close();
            QString text = s.cancelled
                               ? QStringLiteral("Import cancelled; what was added stays.\n\n")
                               : QString();
            text += QStringLiteral("Added: %1\nAlready there: %2\nRefused: %3")
                        .arg(s.added)
                        .arg(s.alreadyThere)
                        .arg(s.refused.size());
            if (s.unassigned > 0)
                // Two athletes of the name, or a file that names nobody (an export).
                text += QStringLiteral("\nWaiting to be assigned (Unassigned trials in the "
                                       "athletes window): %1")
                            .arg(s.unassigned);
            text += refusedLines(s);
            if (!s.failure.isEmpty())
                text += QStringLiteral("\n\nThe import stopped: %1").arg(s.failure);
            messageBox(parent, text,
                       s.failure.isEmpty() && s.refused.empty() ? MessageIcon::Information
                                                                : MessageIcon::Warning);
        });
}

void DatabaseCommands::chooseDatabase()
{
    ProgramStore& store = ctx_.store;
    if (!store.hasHome())
        return;
    DatabaseDialog dlg(store, ctx_.host.widget());
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Kept in tensa42.ini for the next start; this run uses it from now on, unless
    // TENSA42_DATABASE chooses the database while it is set.
    if (!qEnvironmentVariableIsEmpty(kDatabaseVariable))
        return;
    ProgramHome home = store.home();
    home.database = dlg.chosen();
    home.databaseConfigured = dlg.chosenConfigured();
    store.setHome(std::move(home));
}

void DatabaseCommands::editAnalysisSettings()
{
    QWidget* parent = ctx_.host.widget();
    ProgramStore& store = ctx_.store;
    if (!store.hasHome())
        return;
    const ProgramHome& home = store.home();
    const AnalysisSettings before = home.settings;
    const bool hadProblems = !home.settingsProblems.isEmpty();
    AnalysisSettingsDialog dlg(before, parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const AnalysisSettings chosen = dlg.settings();
    if (chosen == before && !hadProblems)
        return;
    QString error;
    if (!saveAnalysisSettings(home.directory, chosen, error)) {
        messageBox(parent, QStringLiteral("The analysis settings were not kept: %1.").arg(error),
                   MessageIcon::Warning);
        return;
    }
    ProgramHome changed = home;
    changed.settings = chosen;
    changed.settingsProblems.clear();
    store.setHome(std::move(changed), store.problem());
    if (chosen.analysis != before.analysis)
        offerReanalysis();
    ctx_.host.analysisSettingsChanged();
}

void DatabaseCommands::offerReanalysis()
{
    StoreWorker* worker = ctx_.store.worker();
    if (worker == nullptr)
        return;
    QPointer<QWidget> parent(ctx_.host.widget());
    // Counted on the worker; a database not made yet has nothing to analyse again.
    worker->request(
        parent, StoreService::Access::Read,
        [](StoreService& service) { return service.isOpen() ? service.reanalysisCount() : 0; },
        [parent, worker](int count) {
            if (count == 0)
                return;
            const QString question =
                QStringLiteral(
                    "%1 of the database's trials were analysed with other settings or by an "
                    "older version of the analyses.\n\n"
                    "Analyse them again with these settings now? Their files are read "
                    "again. Otherwise they keep their values until 'tensa42-cli db "
                    "reanalyse'.")
                    .arg(count);
            if (askYesNo(parent, question) != MessageAnswer::Yes)
                return;
            QProgressDialog* progress =
                workerProgress(*worker, QStringLiteral("Analysing the trials again"),
                               QStringLiteral("Analysis settings"), parent);
            worker->request(
                progress, StoreService::Access::Write,
                [report = worker->progressReporter()](StoreService& service) {
                    return service.isOpen() ? service.reanalyse(report) : notOpened(service);
                },
                [progress, parent](const ImportSummary& s) {
                    progress->close();
                    QString text = QStringLiteral("Analysed again: %1").arg(s.added);
                    if (s.cancelled)
                        text += QStringLiteral("\nCancelled; the others keep their values.");
                    text += refusedLines(s);
                    if (!s.failure.isEmpty())
                        text += QStringLiteral("\n\n%1").arg(s.failure);
                    messageBox(parent, text,
                               s.failure.isEmpty() && s.refused.empty() ? MessageIcon::Information
                                                                        : MessageIcon::Warning);
                });
        });
}

void addSavedRecordingToDatabase(QWidget* parent, ProgramStore& store, const QString& file,
                                 const RecordingFacts& facts, QObject* context,
                                 std::function<void(const SavedRecording&)> done)
{
    if (!store.hasHome())
        return;
    StoreWorker* worker = store.worker();
    if (worker == nullptr) {
        // The database cannot be used at all: the file waits as for a server away.
        (void)addPendingRecording(store.home().directory, file);
        tellNotInDatabase(parent, file, store.problem());
        if (done) {
            SavedRecording pending;
            pending.message = store.problem();
            done(pending);
        }
        return;
    }
    const QString home = store.home().directory;
    worker->request(
        &store, StoreService::Access::Create,
        [file, facts, home](StoreService& service) {
            if (service.isOpen())
                return service.addRecording(file, facts);
            // The open already waited for the server once: the file waits without a second try.
            SavedRecording pending;
            pending.message = service.error();
            (void)addPendingRecording(home, file);
            return pending;
        },
        [parent = QPointer<QWidget>(parent), file, context = QPointer<QObject>(context),
         hasContext = context != nullptr, done = std::move(done)](const SavedRecording& saved) {
            tellSavedRecording(parent, file, saved);
            if (done && (!hasContext || context))
                done(saved);
        });
}

void tellSavedRecording(QWidget* parent, const QString& file, const SavedRecording& saved)
{
    if (saved.state != SavedRecording::State::Pending) {
        unreachableTold = false;
        return;
    }
    tellNotInDatabase(parent, file, saved.message);
}

void addPendingRecordingsToDatabase(ProgramStore& store)
{
    StoreWorker* worker = store.worker();
    if (worker == nullptr || pendingRecordings(store.home().directory).isEmpty())
        return;
    worker->post(StoreService::Access::Create, [](StoreService& service) {
        if (service.isOpen())
            (void)service.addPending();
    });
}
