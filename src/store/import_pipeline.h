#pragma once

// The threaded import and the rebuild. Files are read, hashed and analysed on every core a chunk
// ahead of the writing, which stays on the connection's thread (a connection belongs to one
// thread). An import commits chunk by chunk, so what was added stays when it is cancelled or
// fails; a rebuild is one transaction, so that killed or failing at any moment it changed
// nothing. Each file is written under a savepoint: a value the database refuses refuses that
// file only.
//
// Threads: call on the connection's thread; the queue's workers only prepare files.

#include "store/athlete_store.h"
#include "store/data_folders.h"
#include "store/trial_preparation.h"
#include "store/trial_writer.h"

#include <future>
#include <memory>

// Prepares files in order, a chunk ahead of the one handed out: each file's trials (one, or an
// export's trials side by side).
class PreparationQueue
{
  public:
    PreparationQueue(QStringList files, PrepareContext context);
    ~PreparationQueue();
    PreparationQueue(const PreparationQueue&) = delete;
    PreparationQueue& operator=(const PreparationQueue&) = delete;

    // The next chunk, whose first file is files[first]; false when every file was handed out.
    [[nodiscard]] bool next(std::vector<std::vector<PreparedTrial>>& chunk, int& first);
    [[nodiscard]] int total() const { return static_cast<int>(files_.size()); }
    [[nodiscard]] const QString& file(int index) const { return files_[index]; }

  private:
    void startChunk(int from);

    QStringList files_;
    PrepareContext context_;
    int nextStart_ = 0;
    std::future<std::vector<std::vector<PreparedTrial>>> ahead_;
};

// What an import or a rebuild needs of the store.
struct PipelineSetup
{
    AnalysisOptions analysis;
    WriteSetup write;
    QString legacyStation; // what older versions recorded as this station: the host's name
    std::shared_ptr<const ExportFolders> exports; // how other plates' exports are read
};

// Adds the files, a transaction per chunk.
[[nodiscard]] ImportSummary importFiles(StoreConnection& connection, const PipelineSetup& setup,
                                        const QStringList& files, const ImportProgress& progress);

// Makes the trials of the range below the folders again, in one transaction.
[[nodiscard]] ImportSummary rebuildFolders(StoreConnection& connection, const PipelineSetup& setup,
                                           const QStringList& folders, RebuildRange range,
                                           const ImportProgress& progress);

// Analyses the trials again (each from its file, which must be unchanged), a transaction per
// chunk.
[[nodiscard]] ImportSummary reanalyseTrials(StoreConnection& connection, const PipelineSetup& setup,
                                            const std::vector<TrialRecord>& trials,
                                            const std::vector<QString>& paths,
                                            const ImportProgress& progress);
