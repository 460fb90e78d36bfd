#include "gui/features/file_commands.h"

#include "core/datafiles/data_file.h"
#include "core/datafiles/force_export.h"
#include "core/datafiles/recovery_file.h"
#include "gui/features/database_commands.h"
#include "gui/features/export_window.h"
#include "gui/features/trial_filing.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"
#include "gui/toolkit/text_codec.h"
#include "store/trial_facts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The busy cursor while a file loads, removed on every way out.
class BusyCursor
{
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

const DataFileType& dataFileType(TestKind kind)
{
    return kind == TestKind::Power ? kPowerFileType : kForceFileType;
}

bool FileCommands::onCommand(int id)
{
    switch (id) {
    case cmd::Save:
        save();
        return true;
    case cmd::OpenForce:
        open(TestKind::Force);
        return true;
    case cmd::OpenPower:
        open(TestKind::Power);
        return true;
    case cmd::OpenRecording:
        openRecording();
        return true;
    default:
        return false;
    }
}

bool FileCommands::offerToSave()
{
    if (ctx_.state.test.saved)
        return true;
    if (askYesNo(ctx_.host.widget(), QString::fromLatin1(kDataNotSavedQuestion)) !=
        MessageAnswer::Yes)
        return true;
    return save();
}

QString FileCommands::keepUnsavedTest()
{
    TestRecord& test = ctx_.state.test;
    if (test.saved || !test.dataPresent)
        return {};
    std::vector<std::filesystem::path> folders;
    if (!ctx_.paths.dataDirectory.isEmpty())
        folders.emplace_back(ctx_.paths.dataDirectory.toStdString());
    folders.emplace_back(QDir::tempPath().toStdString());
    const std::string extension = test.kind == TestKind::Power ? ".v42" : ".t42";
    return QString::fromStdString(
        saveRecoveryFile(folders, "test", extension, ctx_.state.subject, test));
}

bool FileCommands::save()
{
    const DataFileType& type = dataFileType(ctx_.state.test.kind);
    QFileDialog dlg(ctx_.host.widget());
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter(QString::fromLatin1(type.filter));
    dlg.setDefaultSuffix(QString::fromLatin1(type.suffix));
    dlg.setDirectory(ctx_.paths.dataDirectory);
    // The file this test came from or went to; a new test gets a name of its own, never the
    // last file's (of the other kind, or another test): the name every trial gets, in its
    // athlete's folder.
    const QString file = fileOfTest(ctx_.paths, ctx_.state.test.startTime);
    const QString suffix = QLatin1Char('.') + QString::fromLatin1(type.suffix);
    QString proposedFolder;
    if (!file.isEmpty() && file.endsWith(suffix, Qt::CaseInsensitive)) {
        dlg.selectFile(file);
    } else {
        const TestRecord& test = ctx_.state.test;
        const QString data = dataFolderOf(ctx_.paths);
        const QString proposed =
            freeTrialPath(data, trialFileName(fromCp1252(ctx_.state.subject.name), test.startTime,
                                              test.kind, testWord(test)));
        proposedFolder = QFileInfo(proposed).absolutePath();
        dlg.selectFile(QDir(data).relativeFilePath(proposed));
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    ctx_.paths.currentDataPath = dlg.selectedFiles().constFirst();
    ctx_.paths.currentDataStartTime = ctx_.state.test.startTime;
    // The athlete's folder of the proposal is made when it is used.
    if (QFileInfo(ctx_.paths.currentDataPath).absolutePath() == proposedFolder)
        (void)QDir().mkpath(proposedFolder);
    const FileResult saved =
        saveTestFile(ctx_.paths.currentDataPath.toStdString(), ctx_.state.subject, ctx_.state.test);
    if (!saved.ok)
        messageBox(ctx_.host.widget(), QString::fromStdString(saved.message));
    else
        addSavedRecordingToDatabase(ctx_.host.widget(), ctx_.store, ctx_.paths.currentDataPath);
    return saved.ok;
}

void FileCommands::open(TestKind kind)
{
    (void)offerToSave(); // whatever the save did, the opening goes on

    const DataFileType& type = dataFileType(kind);
    QFileDialog dlg(ctx_.host.widget());
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is returned, and the load says so.
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter(QString::fromLatin1(type.filter));
    dlg.setDefaultSuffix(QString::fromLatin1(type.suffix));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    (void)load(dlg.selectedFiles().constFirst(), kind);
}

void FileCommands::openRecording()
{
    QFileDialog dlg(ctx_.host.widget());
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters({QStringLiteral("Recordings (*.t42 *.v42 *.txt *.csv *.tsv)"),
                        QString::fromLatin1(kForceFileType.filter),
                        QString::fromLatin1(kPowerFileType.filter),
                        QString::fromLatin1(kExportFileFilter), QStringLiteral("All files (*)")});
    dlg.setDirectory(ctx_.paths.dataDirectory);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    (void)openFile(dlg.selectedFiles().constFirst());
}

bool FileCommands::openFile(const QString& path, const QString& key)
{
    // An export opens beside the test in memory, which stays as it is.
    if (isExportFile(path.toStdString()))
        return openExport(path, key);
    (void)offerToSave();
    return load(path, kindOfDataFile(path.toStdString()));
}

bool FileCommands::load(const QString& path, TestKind kind)
{
    if (isExportFile(path.toStdString()))
        return openExport(path);
    FileResult loaded;
    {
        const BusyCursor busy;
        loaded = loadTestFile(path.toStdString(), kind, ctx_.state.subject, ctx_.state.test);
    }
    if (!loaded.ok) {
        messageBox(ctx_.host.widget(), QString::fromStdString(loaded.message));
        return false;
    }
    ctx_.paths.currentDataPath = path;
    ctx_.paths.currentDataStartTime = ctx_.state.test.startTime;
    ctx_.state.test.dataPresent = true;
    ctx_.host.resetView();
    // The test's graph rather than an empty view: the bars of a repetition test, else the
    // curves.
    const TestRecord& test = ctx_.state.test;
    ctx_.host.runViewCommand(test.kind == TestKind::Force && test.repetitions.count >= 1
                                 ? cmd::BarGraph
                                 : cmd::CurveGraph);
    return true;
}

bool FileCommands::openExport(const QString& path, const QString& key)
{
    // No busy cursor: the reading may ask for what the file leaves open.
    std::optional<ExportOpening> opened = readExportForOpening(ctx_.host.widget(), path, key);
    if (!opened)
        return false;
    auto* window =
        new ExportWindow(path, std::move(opened->trial), ctx_.store.home().settings.analysis,
                         opened->testType, ctx_.host.widget());
    window->show();
    return true;
}
