#pragma once

// What a data file cannot hold about its recording, kept beside it: the test type it was
// recorded as (and a drop jump's box height) and its athlete's uid and exact name (UTF-8; the
// data file holds Windows-1252 only). The files stay the record: import and rebuild read it, so
// a database made again from the folders alone gives every trial its type and athlete back.
//
// "NAME.v42" has "NAME.v42.json" beside it: a small JSON object that holds the SHA-256 of the
// data file's content, and is used only while that still matches, so a sidecar left behind by
// a changed or replaced file says nothing about the new one. Import never takes it for a data
// file (its extension is .json). Any thread.

#include "core/analysis/test_analysis.h"

#include <QString>

#include <optional>

struct RecordingSidecar
{
    QString contentHash; // SHA-256 of the data file, hex
    std::optional<TestType> testType;
    std::optional<double> boxHeightM; // a drop jump's
    QString athleteUid;               // empty: not known
    QString athleteName;              // as the user wrote it; empty: not known

    [[nodiscard]] bool empty() const
    {
        return !testType && !boxHeightM && athleteUid.isEmpty() && athleteName.isEmpty();
    }
};

// "FILE.json" beside dataFilePath.
[[nodiscard]] QString sidecarPath(const QString& dataFilePath);

// The SHA-256 of bytes as lower-case hex, as the database keys trials by.
[[nodiscard]] QString contentHashOf(const QByteArray& bytes);

// The sidecar of a data file whose content hashes to contentHash; nothing when there is none,
// it cannot be read, or it belongs to other content.
[[nodiscard]] std::optional<RecordingSidecar> readRecordingSidecar(const QString& dataFilePath,
                                                                   const QString& contentHash);

// Writes the sidecar of the data file (read here for its hash unless facts has one) through a
// safe save. False with error.
[[nodiscard]] bool writeRecordingSidecar(const QString& dataFilePath, RecordingSidecar facts,
                                         QString& error);
