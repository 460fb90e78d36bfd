#include "gui/features/trial_filing.h"

#include "gui/toolkit/message_box.h"
#include "store/program_home.h"
#include "store/store_home.h"

#include <QDir>

namespace {

// Told once: set by the first save that could not reach the database, cleared by one that did.
bool unfiledTold = false;

} // namespace

QString unfiledRecordingMessage(const QString& file, const SavedRecording& saved)
{
    if (saved.state != SavedRecording::State::Pending) {
        unfiledTold = false;
        return {};
    }
    if (unfiledTold)
        return {};
    unfiledTold = true;
    return QStringLiteral("The recording is saved in %1, but it is not yet in the database.\n\n"
                          "%2\n\nIt will be added at the next start of the program, or by "
                          "'tensa42-cli db sync'.")
        .arg(QDir::toNativeSeparators(file), saved.message);
}

SavedRecording fileSavedRecording(QWidget* parent, const AppPaths& paths, const QString& file,
                                  const RecordingFacts& facts)
{
    SavedRecording saved;
    if (paths.programDirectory.isEmpty())
        return saved;
    ProgramHome home;
    QString error;
    if (!resolveProgramHome(paths.programDirectory, QString(), home, error)) {
        saved.message = error;
        (void)addPendingRecording(paths.programDirectory, file);
    } else {
        StoreService service(home);
        saved = service.addRecording(file, facts);
    }
    if (const QString told = unfiledRecordingMessage(file, saved); !told.isEmpty())
        messageBox(parent, told, MessageIcon::Warning);
    return saved;
}
