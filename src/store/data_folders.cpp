#include "store/data_folders.h"

#include "core/datafiles/force_export.h"
#include "core/datafiles/safe_file.h"
#include "store/file_names.h"
#include "store/trial_facts.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a path that stat() cannot follow is not taken.
QString unfollowedLink(int error)
{
    if (error == ENOENT)
        return QStringLiteral("a symbolic link whose target is missing");
    if (error == ELOOP)
        return QStringLiteral("a symbolic link that leads in a circle");
    return systemReason(error);
}

QString notRegular(mode_t mode)
{
    return QStringLiteral("not a regular file but ") +
           QString::fromStdString(fileTypeName(static_cast<unsigned>(mode)));
}

struct Walk
{
    QStringList found;
    std::vector<std::pair<QString, QString>> notTaken;

    void below(const QByteArray& folder)
    {
        std::vector<QByteArray> pending{folder};
        while (!pending.empty()) {
            const QByteArray dir = std::move(pending.back());
            pending.pop_back();
            const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.constData()), &::closedir);
            if (!d) {
                notTaken.emplace_back(pathFromNative(dir),
                                      QStringLiteral("cannot be read: ") + systemReason(errno));
                continue;
            }
            while (const dirent* e = ::readdir(d.get())) {
                const QByteArray name(e->d_name);
                if (name == "." || name == "..")
                    continue;
                const std::string text = name.toStdString();
                entry(dir.endsWith('/') ? dir + name : dir + '/' + name,
                      isDataFileName(text) || hasExportExtension(text), pending);
            }
        }
    }

    void entry(const QByteArray& path, bool dataName, std::vector<QByteArray>& pending)
    {
        struct stat st
        {
        };
        if (::lstat(path.constData(), &st) != 0) {
            if (dataName)
                notTaken.emplace_back(pathFromNative(path), systemReason(errno));
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            pending.push_back(path);
            return;
        }
        if (!dataName)
            return;
        if (S_ISLNK(st.st_mode)) {
            // A link to a file is taken as that file; a link to a folder is not followed, so
            // that no walk goes in a circle.
            if (::stat(path.constData(), &st) != 0) {
                notTaken.emplace_back(pathFromNative(path), unfollowedLink(errno));
                return;
            }
            if (S_ISDIR(st.st_mode))
                return;
        }
        if (!S_ISREG(st.st_mode)) {
            notTaken.emplace_back(pathFromNative(path), notRegular(st.st_mode));
            return;
        }
        // A note or a sheet of results beside the exports is no recording: not looked at.
        if (!isDataFileName(path.toStdString()) && !holdsRowsOfNumbers(path.toStdString()))
            return;
        found << pathFromNative(path);
    }
};

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path);
}

} // namespace

QStringList dataFilesBelow(const QStringList& folders,
                           std::vector<std::pair<QString, QString>>& notTaken)
{
    QStringList files;
    for (const QString& folder : folders) {
        const QString absolute = absoluteClean(folder);
        const QByteArray native = nativePath(absolute);
        struct stat st
        {
        };
        if (::stat(native.constData(), &st) != 0) {
            const int error = errno;
            struct stat link
            {
            };
            notTaken.emplace_back(folder, ::lstat(native.constData(), &link) == 0
                                              ? unfollowedLink(error)
                                              : QStringLiteral("no such file or folder"));
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            files << absolute;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            notTaken.emplace_back(folder, notRegular(st.st_mode));
            continue;
        }
        Walk walk;
        walk.below(native);
        walk.found.sort();
        files << walk.found;
        std::sort(walk.notTaken.begin(), walk.notTaken.end());
        notTaken.insert(notTaken.end(), walk.notTaken.begin(), walk.notTaken.end());
    }
    return files;
}
