#include "gui/features/trial_filing.h"

#include "core/datafiles/cp1252.h"
#include "core/datafiles/data_file.h"
#include "gui/features/app_paths.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

SubjectInfo subjectOfAthlete(const AthleteRecord& athlete)
{
    SubjectInfo s;
    s.name = cp1252NearestFromUtf8(athlete.name.toStdString());
    s.sex = athlete.sex == QLatin1String("female") ? Sex::Female : Sex::Male;
    if (athlete.birthYear)
        s.age = std::max(0, QDate::currentDate().year() - *athlete.birthYear);
    if (athlete.heightCm)
        s.height = static_cast<int32_t>(std::lround(*athlete.heightCm));
    return s;
}

QString athleteFolderName(const QString& athlete)
{
    QString folder;
    for (const QChar c : athlete.simplified()) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            QStringLiteral(":*?\"<>|/\\").contains(c))
            continue;
        folder += c;
    }
    folder = folder.simplified();
    while (folder.startsWith(QLatin1Char('.')))
        folder.remove(0, 1);
    while (folder.endsWith(QLatin1Char('.')) || folder.endsWith(QLatin1Char(' ')))
        folder.chop(1);
    return folder.isEmpty() ? QStringLiteral("athlete") : folder;
}

QString testWord(const TestRecord& test)
{
    if (test.kind == TestKind::Power)
        return QStringLiteral("jump");
    return test.repetitions.count > 0 ? QStringLiteral("force-repetitions")
                                      : QStringLiteral("force");
}

QString trialFileName(const QString& athlete, int64_t startTime, TestKind kind, const QString& word)
{
    const QString stamp =
        QDateTime::fromSecsSinceEpoch(startTime).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString file =
        QStringLiteral("%1_%2.%3")
            .arg(stamp, word,
                 kind == TestKind::Power ? QStringLiteral("v42") : QStringLiteral("t42"));
    if (athlete.trimmed().isEmpty())
        return file;
    return athleteFolderName(athlete) + QLatin1Char('/') + file;
}

QString dataFolderOf(const AppPaths& paths)
{
    return paths.dataDirectory.isEmpty()
               ? QDir(paths.programDirectory).filePath(QStringLiteral("DATA"))
               : paths.dataDirectory;
}

QString freeTrialPath(const QString& dataFolder, const QString& fileName)
{
    const QString path = QDir(dataFolder).filePath(fileName);
    const QFileInfo info(path);
    const QString stem = QDir(info.path()).filePath(info.completeBaseName());
    QString free = path;
    for (int n = 2; QFileInfo::exists(free); ++n)
        free = QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(info.suffix());
    return free;
}

SavedTrial saveTrial(AppPaths& paths, const QString& athlete, const QString& word,
                     const SubjectInfo& subject, TestRecord& test)
{
    SavedTrial out;
    const QString path =
        freeTrialPath(dataFolderOf(paths), trialFileName(athlete, test.startTime, test.kind, word));
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        out.message = QStringLiteral("The folder %1 cannot be made.")
                          .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return out;
    }
    const FileResult saved = saveTestFile(path.toStdString(), subject, test);
    if (!saved.ok) {
        out.message = QString::fromStdString(saved.message);
        return out;
    }
    paths.currentDataPath = path;
    paths.currentDataStartTime = test.startTime;
    out.path = path;
    return out;
}
