#pragma once

// What a data file cannot hold about its recording, kept beside it: the test type it was
// recorded as (and a drop jump's box height), the user's decisions about it (an exclusion with
// its reason, a note), and its athlete: uid, exact name (UTF-8; the data file holds
// Windows-1252 only), sex, former names and the uids of athletes merged into this one. The
// files stay the record: import and rebuild read it, so a database made again from the folders
// alone gives every trial its type, decisions and athlete back, whatever the order of the files.
//
// "NAME.v42" has "NAME.v42.json" beside it: a small JSON object that holds the SHA-256 of the
// data file's content, and is used only while that still matches, so a sidecar left behind by
// a changed or replaced file says nothing about the new one. Import never takes it for a data
// file (its extension is .json). It is read as files from outside are (a regular file, a few KB
// at most, never blocking) and written whole or not at all. Any thread.

#include "core/analysis/test_analysis.h"

#include <QString>
#include <QStringList>

#include <optional>

struct RecordingSidecar
{
    QString contentHash; // SHA-256 of the data file, hex
    std::optional<TestType> testType;
    std::optional<double> boxHeightM;  // a drop jump's
    QString athleteUid;                // empty: not known
    QString athleteName;               // as the user wrote it; empty: not known
    std::optional<QString> athleteSex; // "female", "male", "" (not given); none: not known
    QStringList formerNames;           // names the athlete had, which files may still hold
    QStringList mergedUids;            // athletes merged into this one
    std::optional<bool> excluded;      // none: not known (an older sidecar)
    QString excludeReason;
    std::optional<QString> notes;
    // Another plate's export: the mapping it is read with (the export reader's text) and when it
    // was recorded, which the file itself does not say.
    QString exportMapping;
    std::optional<int64_t> recordedAt; // seconds since 1970

    [[nodiscard]] bool empty() const
    {
        return !testType && !boxHeightM && athleteUid.isEmpty() && athleteName.isEmpty() &&
               !athleteSex && formerNames.isEmpty() && mergedUids.isEmpty() && !excluded &&
               !notes && exportMapping.isEmpty() && !recordedAt;
    }
    [[nodiscard]] bool operator==(const RecordingSidecar& other) const = default;
};

// The most bytes a sidecar has; a larger file is not one and is not read.
inline constexpr qsizetype kMaxSidecarBytes = 16 * 1024;
// The most former names and merged uids a sidecar keeps (the latest ones).
inline constexpr int kMaxSidecarNames = 16;

// A trial of an export that holds several side by side is keyed by its file's hash and its
// number, "HASH#N", so that each has its own row, decisions and sidecar; any other recording by
// its file's hash alone.
[[nodiscard]] QString trialKey(const QString& fileHash, int trial);
struct TrialKeyParts
{
    QString fileHash;
    int trial = 0; // 0: the whole file
};
[[nodiscard]] TrialKeyParts splitTrialKey(const QString& key);

// "FILE.json" beside dataFilePath; "FILE.trialN.json" for trial N of several side by side.
[[nodiscard]] QString sidecarPath(const QString& dataFilePath, int trial = 0);

// The SHA-256 of bytes as lower-case hex, as the database keys trials by.
[[nodiscard]] QString contentHashOf(const QByteArray& bytes);

// The sidecar of a data file whose content hashes to contentHash (a trial's key); nothing when
// there is none or it belongs to other content. When one is there but cannot be taken (not a
// regular file, too large, not the program's, a name longer than a name may be), *problem says why.
[[nodiscard]] std::optional<RecordingSidecar> readRecordingSidecar(const QString& dataFilePath,
                                                                   const QString& contentHash,
                                                                   QString* problem = nullptr);

// The most bytes read of a recording to hash it: a data file's, or an export's.
[[nodiscard]] size_t maxRecordingBytes(const QString& path);

// Writes the sidecar of the data file (read here for its hash unless facts has one) whole or not
// at all: the old one stays when the write fails (a full disk). False with error.
[[nodiscard]] bool writeRecordingSidecar(const QString& dataFilePath, RecordingSidecar facts,
                                         QString& error);
