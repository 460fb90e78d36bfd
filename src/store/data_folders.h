#pragma once

// Which files below folders an import or a rebuild reads. The folders come from anyone (a
// stick, a share, a copy of another laptop's DATA), so the walk takes regular files only, never
// follows a link to a folder, reads file names as bytes (a name that is not UTF-8 is taken like
// any other, see file_names.h), and names what it cannot take instead of leaving it out without
// a word. Any thread.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Every .t42/.v42 below the folders, and every export of another plate (.txt, .csv, .tsv that
// holds rows of numbers; see force_export.h), a file given as such taken as it is, each
// folder's sorted. What bears a data file's name but is no regular file (a FIFO, a device, a link
// to nothing) and every folder that cannot be read go to notTaken with the reason.
[[nodiscard]] QStringList dataFilesBelow(const QStringList& folders,
                                         std::vector<std::pair<QString, QString>>& notTaken);
