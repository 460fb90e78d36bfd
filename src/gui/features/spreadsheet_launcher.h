#pragma once

// Opens an exported workbook in the desktop's spreadsheet program. A ".xml" file is not a
// spreadsheet to the desktop (it opens in an editor or a browser), so LibreOffice Calc is
// started directly when it is installed; otherwise the desktop's default for the file is
// asked. The program is started on its own, with the path as one argument: no shell, no
// quoting. UI thread.

#include <QString>

enum class SpreadsheetLaunch
{
    Calc,           // LibreOffice Calc was started
    DesktopDefault, // the desktop's default program was asked to open the file
    Failed
};

// Nothing is shown on failure; the export reports nothing either way.
SpreadsheetLaunch openInSpreadsheet(const QString& path);
