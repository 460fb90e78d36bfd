#pragma once

// Open Force, Open Power, Open recording and Save with their file dialogs and the unsaved-data
// question; another plate's export opens in a window of its own (export_window.h). A
// cancelled dialog or a refused file leaves the test in memory, its kind and the current data
// path as they were. UI thread only, while no test runs.

#include "gui/features/view_feature.h"

#include <QString>

// Filters and default suffixes of the two kinds of data file.
struct DataFileType
{
    const char* filter; // in the desktop's form: description, then the pattern in brackets
    const char* suffix; // appended to a typed name without one
};
inline constexpr DataFileType kForceFileType{"Tensa42 Files (*.t42)", "t42"};
inline constexpr DataFileType kPowerFileType{"Vigor42 Files (*.v42)", "v42"};
inline constexpr char kDataNotSavedQuestion[] = "Data not saved. Save?";
inline constexpr char kExportFileFilter[] = "Exports of other plates (*.txt *.csv *.tsv)";

const DataFileType& dataFileType(TestKind kind);

class FileCommands : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;

    // "Data not saved. Save?" for a test that was never saved, before it is replaced (Open) or
    // the program closes. False when the operator answered Yes and the test is still not saved
    // (the save dialog cancelled or the file not written): closing then stops, Open goes on.
    bool offerToSave();

    // When nobody can be asked (the program ended by a signal): keeps a never-saved test in a new
    // file of the data folder, else of the temporary folder. The path written; empty when there
    // was nothing to keep or no folder took it.
    QString keepUnsavedTest();

    // Opens a data file as Open does, after the unsaved-data question; its kind from its
    // extension; another plate's export in a window of its own. False when it could not be read
    // (the operator was told).
    bool openFile(const QString& path, const QString& key = {});

  private:
    bool save();
    void open(TestKind kind);
    bool load(const QString& path, TestKind kind);
    bool openExport(const QString& path, const QString& key = {});
    // Open recording...: the program's own files and other plates' exports in one dialog.
    void openRecording();
};
