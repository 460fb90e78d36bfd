#pragma once

// The part of adding a trial that needs no database, written once for import, rebuild,
// reanalysis, a test type's correction and the saves: the file read and hashed, its sidecar
// read, its texts cleaned, and the analysis run with the home's settings as the test type the
// user decided (else the sidecar's, else the reports' default).
//
// Threads: any; an import prepares files on several threads at once, each with its own scratch
// record, while the database is written on the connection's thread.

#include "core/model/test_record.h"
#include "store/export_import.h"
#include "store/recording_sidecar.h"
#include "store/trial_facts.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

struct PreparedTrial
{
    QString path; // absolute
    QString hash; // SHA-256 of the content, hex
    // The file cannot be read, or is no recording the store takes: why (the trial is refused).
    QString refusal;
    // The hash was in the database when the import started: it was not analysed.
    bool known = false;
    TrialFacts facts;
    QString subjectName; // clean UTF-8, as stored and matched
    QString subjectSex;  // "female", "male" or ""
    std::optional<RecordingSidecar> sidecar;
    QString sidecarProblem; // a sidecar is there but was not taken: why
    // The test type asked for (a decision or the sidecar) and whether the analysis used it.
    std::optional<TestType> chosenType;
    // Taken, but with something the user should hear (an export's name that the pattern does
    // not match, a sidecar that could not be written).
    QString note;

    [[nodiscard]] bool ok() const { return refusal.isEmpty() && !known && facts.ok; }
};

// What a preparation knows of the database, read before the files: both may be null.
struct PrepareContext
{
    AnalysisOptions analysis;
    const QSet<QString>* knownHashes = nullptr;             // skip the analysis of these
    const QHash<QString, TestType>* decidedTypes = nullptr; // by content hash
    std::shared_ptr<const ExportFolders> exports;           // how exports are read; may be null
    // Of an export's trials side by side, only those a sidecar keeps (all when none does): a
    // rebuild brings back the trials that were imported.
    bool keptTrialsOnly = false;
};

// A data file of the program by its name; any other file as another plate's export. An export
// of several trials side by side gives one each.
[[nodiscard]] std::vector<PreparedTrial> prepareTrials(const QString& path,
                                                       const PrepareContext& context,
                                                       TestRecord& scratch,
                                                       std::optional<TestType> decidedType = {});
// The trial of the file with that key (trialKey); with no key, its only or first trial.
[[nodiscard]] PreparedTrial prepareTrial(const QString& path, const PrepareContext& context,
                                         TestRecord& scratch,
                                         std::optional<TestType> decidedType = {},
                                         const QString& key = {});

// What every recording's preparation begins with: the file read (at most maxBytes, a regular
// file only) and hashed, and its sidecar read unless the hash is known. False when there is
// nothing more to do: refused, or known; bytes hold the file's otherwise.
[[nodiscard]] bool readRecording(const QString& path, size_t maxBytes,
                                 const PrepareContext& context, PreparedTrial& p,
                                 std::string& bytes);

// The test type asked for a recording read: the caller's, else the user's decision of its
// content, else its sidecar's.
[[nodiscard]] std::optional<TestType> askedTestType(const PreparedTrial& p,
                                                    const PrepareContext& context,
                                                    std::optional<TestType> decidedType);

// "female", "male" or "" (another value read from a file).
[[nodiscard]] QString sexName(Sex sex);
