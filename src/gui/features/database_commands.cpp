#include "gui/features/database_commands.h"

#include "core/version.h"
#include "gui/dialogs/analysis_settings_dialog.h"
#include "gui/dialogs/database_dialog.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"
#include "store/analysis_settings.h"
#include "store/athlete_store.h"
#include "store/store_home.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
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

QString dataFolderOf(const AppPaths& paths)
{
    return paths.dataDirectory.isEmpty()
               ? QDir(paths.programDirectory).filePath(QStringLiteral("DATA"))
               : paths.dataDirectory;
}

// existingOnly: no default file is made for this.
bool openStore(AthleteStore& store, const AppPaths& paths, QString& error,
               bool existingOnly = false)
{
    DatabaseLocation location;
    bool configured = false;
    if (!resolveDatabase(QString(), paths.programDirectory, location, configured, error))
        return false;
    if (existingOnly && !configured && !QFileInfo::exists(location.sqlitePath))
        return false;
    store.setDataDirectory(dataFolderOf(paths));
    store.setAnalysisOptions(loadAnalysisSettings(paths.programDirectory).analysis);
    if (!store.open(location)) {
        error = store.error();
        return false;
    }
    return true;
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
    if (ctx_.paths.programDirectory.isEmpty())
        return;
    QFileDialog dlg(parent, QStringLiteral("Import folder"));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setDirectory(dataFolderOf(ctx_.paths));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString folder = dlg.selectedFiles().constFirst();

    AthleteStore store;
    QString error;
    if (!openStore(store, ctx_.paths, error)) {
        messageBox(parent, error, MessageIcon::Warning);
        return;
    }
    QProgressDialog progress(QStringLiteral("Importing %1").arg(QDir::toNativeSeparators(folder)),
                             QStringLiteral("Cancel"), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Import folder"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const ImportSummary s =
        store.importFolders({folder}, [&progress](int done, int total, const QString& file) {
            progress.setMaximum(total);
            progress.setValue(done);
            if (!file.isEmpty())
                progress.setLabelText(QStringLiteral("%1 of %2: %3")
                                          .arg(done + 1)
                                          .arg(total)
                                          .arg(QFileInfo(file).fileName()));
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();

    QString text =
        s.cancelled ? QStringLiteral("Import cancelled; what was added stays.\n\n") : QString();
    text += QStringLiteral("Added: %1\nAlready there: %2\nRefused: %3")
                .arg(s.added)
                .arg(s.alreadyThere)
                .arg(s.refused.size());
    if (s.unassigned > 0)
        text += QStringLiteral("\nWaiting to be assigned (two athletes have the name): %1")
                    .arg(s.unassigned);
    text += refusedLines(s);
    if (!s.failure.isEmpty())
        text += QStringLiteral("\n\nThe import stopped: %1").arg(s.failure);
    messageBox(parent, text,
               s.failure.isEmpty() && s.refused.empty() ? MessageIcon::Information
                                                        : MessageIcon::Warning);
}

void DatabaseCommands::chooseDatabase()
{
    if (ctx_.paths.programDirectory.isEmpty())
        return;
    DatabaseDialog dlg(ctx_.paths.programDirectory, ctx_.host.widget());
    dlg.exec();
}

void DatabaseCommands::editAnalysisSettings()
{
    QWidget* parent = ctx_.host.widget();
    const QString home = ctx_.paths.programDirectory;
    if (home.isEmpty())
        return;
    QStringList problems;
    const AnalysisSettings before = loadAnalysisSettings(home, &problems);
    if (!problems.isEmpty())
        messageBox(parent, problems.join(QLatin1Char('\n')), MessageIcon::Warning);
    AnalysisSettingsDialog dlg(before, parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const AnalysisSettings& chosen = dlg.settings();
    if (chosen == before && problems.isEmpty())
        return;
    QString error;
    if (!saveAnalysisSettings(home, chosen, error)) {
        messageBox(parent, QStringLiteral("The analysis settings were not kept: %1.").arg(error),
                   MessageIcon::Warning);
        return;
    }
    if (chosen.analysis != before.analysis)
        offerReanalysis();
    ctx_.host.analysisSettingsChanged();
}

void DatabaseCommands::offerReanalysis()
{
    QWidget* parent = ctx_.host.widget();
    AthleteStore store;
    QString error;
    if (!openStore(store, ctx_.paths, error, true))
        return;
    const int count = store.reanalysisCount(kAnalysisVersion);
    if (count == 0)
        return;
    const QString question =
        QStringLiteral("%1 of the database's trials were analysed with other settings or by an "
                       "older version of the analyses.\n\n"
                       "Analyse them again with these settings now? Their files are read "
                       "again. Otherwise they keep their values until 'tensa42-cli db "
                       "reanalyse'.")
            .arg(count);
    if (askYesNo(parent, question) != MessageAnswer::Yes)
        return;
    QProgressDialog progress(QStringLiteral("Analysing the trials again"), QStringLiteral("Cancel"),
                             0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Analysis settings"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    const ImportSummary s =
        store.reanalyse(kAnalysisVersion, [&progress](int done, int total, const QString&) {
            progress.setMaximum(total);
            progress.setValue(done);
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();
    QString text = QStringLiteral("Analysed again: %1").arg(s.added);
    if (s.cancelled)
        text += QStringLiteral("\nCancelled; the others keep their values.");
    text += refusedLines(s);
    if (!s.failure.isEmpty())
        text += QStringLiteral("\n\n%1").arg(s.failure);
    messageBox(parent, text,
               s.failure.isEmpty() && s.refused.empty() ? MessageIcon::Information
                                                        : MessageIcon::Warning);
}

void addSavedRecordingToDatabase(QWidget* parent, const AppPaths& paths, const QString& file)
{
    if (paths.programDirectory.isEmpty())
        return;
    const IndexedRecording r = indexRecording(paths.programDirectory, QString(), file, true);
    if (r.state != IndexedRecording::State::Pending) {
        unreachableTold = false;
        return;
    }
    if (unreachableTold)
        return;
    unreachableTold = true;
    messageBox(parent,
               QStringLiteral("The recording is saved in %1, but it is not yet in the database.\n\n"
                              "%2\n\nIt will be added at the next start of the program, or by "
                              "'tensa42-cli db sync'.")
                   .arg(QDir::toNativeSeparators(file), r.message),
               MessageIcon::Warning);
}

void addPendingRecordingsToDatabase(const AppPaths& paths)
{
    if (paths.programDirectory.isEmpty() || pendingRecordings(paths.programDirectory).isEmpty())
        return;
    AthleteStore store;
    QString error;
    if (openStore(store, paths, error))
        (void)addPendingRecordings(store, paths.programDirectory);
}
