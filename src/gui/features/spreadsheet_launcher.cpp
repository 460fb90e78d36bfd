#include "gui/features/spreadsheet_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

SpreadsheetLaunch openInSpreadsheet(const QString& path)
{
    // localc is Debian's name for Calc; the others start Calc when told to.
    static const std::pair<const char*, bool> programs[] = {
        {"localc", false}, {"libreoffice", true}, {"soffice", true}};
    for (const auto& [name, needsCalc] : programs) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (program.isEmpty())
            continue;
        QStringList args;
        if (needsCalc)
            args << QStringLiteral("--calc");
        args << path;
        if (QProcess::startDetached(program, args))
            return SpreadsheetLaunch::Calc;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? SpreadsheetLaunch::DesktopDefault
                                                                : SpreadsheetLaunch::Failed;
}
