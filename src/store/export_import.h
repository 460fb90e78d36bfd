#pragma once

// Other plates' exports as trials of the database. The export stays untouched as the record of
// truth (hashed like a data file); what the file does not say goes into its sidecar: the
// mapping it was read with, its athlete, its test type and when it was recorded, so that a
// rebuild reads it the same way. The athlete, test type and time come from the import's options,
// from a pattern of the file's name and folder, or stay to be assigned (the time: the file's).
// How a folder's exports are read, given once, is kept in that folder (kFolderSettingsFile), so
// a lab's weekly folder imports with one command.
//
// Threads: any; an import prepares exports on several threads at once.

#include "core/analysis/test_analysis.h"
#include "core/datafiles/force_export.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct PreparedTrial;
struct PrepareContext;

// What the user says of the exports an import reads.
struct ExportImportSettings
{
    ExportOptions options; // --rate, --column, --plates, --unit, --trial
    QString namePattern;   // "{athlete}/{date}_{test}_{n}", matched below the folder
    QString athlete;       // the athlete of every file
    std::optional<TestType> testType;

    [[nodiscard]] bool empty() const;
};

// The file in a folder that keeps how its exports are read.
inline constexpr char kFolderSettingsFile[] = "tensa42-exports.ini";

// The settings kept for a folder: empty when it has none. False, with why, for a file there that
// cannot be taken (it is then not used).
[[nodiscard]] bool readFolderSettings(const QString& folder, ExportImportSettings& settings,
                                      QString& problem);
// Keeps the settings for the folder, whole or not at all. False with error.
[[nodiscard]] bool writeFolderSettings(const QString& folder, const ExportImportSettings& settings,
                                       QString& error);
// What is given now over what a folder keeps, item by item.
[[nodiscard]] ExportImportSettings settingsOver(const ExportImportSettings& kept,
                                                const ExportImportSettings& given);

// A pattern's tokens: {athlete}, {date} (2024-03-18, 20240318 or 18.03.2024), {time} (14:05,
// 1405, 14-05-30), {test} (a word), {n} (a number) and {*} (anything); the rest stands as it is. It
// matches the end of a file's path below the folder, without the extension. False with why.
[[nodiscard]] bool checkNamePattern(const QString& pattern, QString& why);

struct NameFacts
{
    bool matched = false;
    QString athlete;
    std::optional<TestType> testType;
    std::optional<int64_t> recordedAt; // seconds since 1970, local time
    QString problem;                   // a token that matched but says nothing usable
};
[[nodiscard]] NameFacts factsFromName(const QString& pattern, const QString& relativePath);

// The folders an import reads, with the settings that hold below each (the folder's own,
// under what the command gave).
struct ExportFolder
{
    QString folder; // absolute, clean
    ExportImportSettings settings;
};
struct ExportFolders
{
    std::vector<ExportFolder> folders;
    ExportImportSettings given; // for files named one by one
    // Said once, not for every file: a folder's settings file that cannot be taken.
    std::vector<std::pair<QString, QString>> problems;
};

// The folders with their settings (their files read); the command's settings kept for each
// folder when keep is set and they say something (what could not be kept goes to problems).
[[nodiscard]] std::shared_ptr<const ExportFolders>
exportFolders(const QStringList& folders, const ExportImportSettings& given, bool keep);

// What a folder's exports leave open to an import with the given settings over the folder's
// own: how many exports below it the reader refuses (those a sidecar's mapping reads are not),
// the first with the reader's message. So that the program asks before it imports.
struct OpenExports
{
    int exports = 0;
    int refused = 0;
    QString firstFile; // absolute
    QString message;
    ExportImportSettings kept; // the folder's tensa42-exports.ini
    QString keptProblem;       // why that file was not taken
};
[[nodiscard]] OpenExports openExports(const QString& folder, const ExportImportSettings& given);

// Reads, hashes and analyses one export; writes its sidecar when it lacks what the import found
// (the mapping, the time, the athlete and test type given). An export of trials side by side
// gives one trial each (only trial onlyTrial when it is not 0).
[[nodiscard]] std::vector<PreparedTrial> prepareExports(const QString& path,
                                                        const PrepareContext& context,
                                                        std::optional<TestType> decidedType,
                                                        int onlyTrial = 0);
