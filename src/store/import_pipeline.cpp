#include "store/import_pipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace {

constexpr int kChunk = 32;

// A file's reason to be refused when the database would not take one of its values.
QString refusedByDatabase(const StoreConnection& c)
{
    return QStringLiteral("the database refused it: ") + c.reason();
}

bool loadHashes(StoreConnection& c, QSet<QString>& hashes)
{
    Query q = c.run(QStringLiteral("SELECT content_hash FROM trials"));
    if (q == nullptr)
        return false;
    while (q->next())
        hashes.insert(q->value(0).toString());
    return true;
}

// The user's test types and athletes by content hash.
bool loadDecisions(StoreConnection& c, QHash<QString, TestType>& types,
                   QHash<QString, QString>& athletes)
{
    Query q = c.run(QStringLiteral("SELECT content_hash, test_type, athlete_uid FROM "
                                   "trial_decisions WHERE test_type IS NOT NULL OR "
                                   "athlete_uid IS NOT NULL"));
    if (q == nullptr)
        return false;
    while (q->next()) {
        const QString hash = q->value(0).toString();
        if (!q->value(1).isNull())
            if (const auto type = testTypeFromName(q->value(1).toString().toStdString()))
                types.insert(hash, *type);
        if (!q->value(2).isNull() && !q->value(2).toString().isEmpty())
            athletes.insert(hash, q->value(2).toString());
    }
    return true;
}

// Undoes the file's part after a refused value; false when the database itself failed.
bool refuseFile(StoreConnection& c, Savepoint& part, ImportSummary& summary, const QString& path)
{
    if (c.failed())
        return false;
    const QString why = refusedByDatabase(c);
    if (!part.rollback())
        return false;
    c.clearProblem();
    summary.refused.emplace_back(path, why);
    return true;
}

// Adds one prepared trial under a savepoint of its own and counts it; a value the database
// refuses refuses that trial only. False when the database itself failed.
bool addTrial(StoreConnection& c, TrialWriter& writer, const PreparedTrial& p, const QString& file,
              ImportSummary& summary, bool* added = nullptr)
{
    Savepoint part(c);
    if (!part.ok())
        return false;
    const AddResult r = writer.insert(p);
    switch (r.outcome) {
    case AddOutcome::Added:
        ++summary.added;
        summary.unassigned += r.unassigned ? 1 : 0;
        if (added != nullptr)
            *added = true;
        break;
    case AddOutcome::AlreadyThere:
        ++summary.alreadyThere;
        break;
    case AddOutcome::Refused:
        summary.refused.emplace_back(file, r.message);
        break;
    case AddOutcome::Failed:
        return refuseFile(c, part, summary, file);
    }
    return part.release();
}

// A sidecar that is there but was not taken is named with the files not taken; what the user
// should hear of a file taken goes with the notes.
void noteSidecar(ImportSummary& summary, const PreparedTrial& p)
{
    if (!p.sidecarProblem.isEmpty())
        summary.refused.emplace_back(sidecarPath(p.path, splitTrialKey(p.hash).trial),
                                     p.sidecarProblem +
                                         QStringLiteral("; the recording was read without it"));
    if (!p.note.isEmpty() && p.refusal.isEmpty())
        summary.notes.emplace_back(p.path, p.note);
}

// A folder's settings of exports that could not be read or kept, once for the import.
void noteFolders(ImportSummary& summary, const PipelineSetup& setup)
{
    if (setup.exports)
        summary.notes.insert(summary.notes.end(), setup.exports->problems.begin(),
                             setup.exports->problems.end());
}

// A chunk that failed is taken back whole: the summary as before it, the files refused meanwhile
// still refused, and why.
ImportSummary takeBackChunk(StoreConnection& c, WriteTransaction& transaction,
                            ImportSummary& summary, const ImportSummary& before,
                            const QString& what)
{
    const QString message = c.message(what);
    transaction.rollback();
    auto refused = std::move(summary.refused);
    summary = before;
    summary.refused = std::move(refused);
    summary.failure = message;
    return summary;
}

// What is there and what the users decided, seen in one snapshot.
bool loadWhatIsThere(StoreConnection& c, QSet<QString>* hashes, QHash<QString, TestType>& types,
                     QHash<QString, QString>& athletes)
{
    const ReadSnapshot snapshot(c);
    return snapshot.ok() && (hashes == nullptr || loadHashes(c, *hashes)) &&
           loadDecisions(c, types, athletes);
}

} // namespace

PreparationQueue::PreparationQueue(QStringList files, PrepareContext context)
    : files_(std::move(files)), context_(std::move(context))
{
    if (!files_.isEmpty())
        startChunk(0);
}

PreparationQueue::~PreparationQueue()
{
    if (ahead_.valid())
        ahead_.wait();
}

void PreparationQueue::startChunk(int from)
{
    const int to = std::min(from + kChunk, total());
    nextStart_ = from;
    ahead_ = std::async(std::launch::async, [this, from, to] {
        std::vector<std::vector<PreparedTrial>> out(static_cast<size_t>(to - from));
        std::atomic<int> next{from};
        // Read-only: a non-const operator[] would detach the shared list in every thread at once.
        const QStringList& files = files_;
        auto work = [&] {
            auto scratch = std::make_unique<TestRecord>();
            for (int i = next++; i < to; i = next++)
                out[static_cast<size_t>(i - from)] = prepareTrials(files[i], context_, *scratch);
        };
        const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::thread> threads;
        for (unsigned t = 1; t < workers; ++t)
            threads.emplace_back(work);
        work();
        for (std::thread& t : threads)
            t.join();
        return out;
    });
}

bool PreparationQueue::next(std::vector<std::vector<PreparedTrial>>& chunk, int& first)
{
    if (!ahead_.valid())
        return false;
    chunk = ahead_.get();
    first = nextStart_;
    const int following = first + kChunk;
    if (following < total())
        startChunk(following);
    return true;
}

ImportSummary importFiles(StoreConnection& c, const PipelineSetup& setup, const QStringList& files,
                          const ImportProgress& progress)
{
    ImportSummary summary;
    QSet<QString> known;
    QHash<QString, TestType> types;
    QHash<QString, QString> athletes;
    if (!loadWhatIsThere(c, &known, types, athletes)) {
        summary.failure = c.message(QStringLiteral("cannot read what is there"));
        return summary;
    }
    noteFolders(summary, setup);
    PreparationQueue queue(files, {setup.analysis, &known, &types, setup.exports});
    TrialWriter writer(c, setup.write);
    writer.setAssignments(&athletes);
    auto scratch = std::make_unique<TestRecord>();
    const int total = queue.total();
    std::vector<std::vector<PreparedTrial>> chunk;
    int first = 0;
    while (queue.next(chunk, first)) {
        // A failure takes back the whole chunk, so no trial is half written; the files refused
        // stay refused.
        const ImportSummary before = summary;
        WriteTransaction transaction(c);
        auto failChunk = [&](const QString& what) {
            return takeBackChunk(c, transaction, summary, before, what);
        };
        if (!transaction.ok())
            return failChunk(QStringLiteral("cannot start a transaction"));
        for (size_t k = 0; k < chunk.size(); ++k) {
            const int i = first + static_cast<int>(k);
            if (progress && !progress(i, total, files[i])) {
                summary.cancelled = true;
                if (!transaction.commit())
                    return failChunk(QStringLiteral("cannot commit"));
                return summary;
            }
            for (PreparedTrial& p : chunk[k]) {
                if (p.known) {
                    Query q = c.run(QStringLiteral("SELECT id FROM trials WHERE content_hash = ?"),
                                    {p.hash});
                    if (q == nullptr)
                        return failChunk(QString());
                    if (q->next()) {
                        ++summary.alreadyThere;
                        continue;
                    }
                    // Removed since the import started: read it again.
                    p = prepareTrial(files[i], {setup.analysis, nullptr, &types, setup.exports},
                                     *scratch, {}, p.hash);
                }
                noteSidecar(summary, p);
                if (!p.refusal.isEmpty()) {
                    summary.refused.emplace_back(files[i], p.refusal);
                    continue;
                }
                if (!addTrial(c, writer, p, files[i], summary))
                    return failChunk(QStringLiteral("cannot add %1").arg(files[i]));
            }
        }
        if (!transaction.commit())
            return failChunk(QStringLiteral("cannot commit"));
    }
    if (progress)
        progress(total, total, QString());
    return summary;
}

namespace {

// A stored path below one of the folders, as TrialWriter::storedPath gives them.
class FolderScope
{
  public:
    FolderScope(const TrialWriter& writer, const QString& dataDirectory, const QStringList& folders)
    {
        const QString data = dataDirectory.isEmpty()
                                 ? QString()
                                 : QDir::cleanPath(QDir(dataDirectory).absolutePath());
        for (const QString& folder : folders) {
            const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
            if (!data.isEmpty() && absolute == data) {
                allRelative_ = true;
                continue;
            }
            prefixes_ << writer.storedPath(absolute);
        }
    }

    [[nodiscard]] bool holds(const QString& stored) const
    {
        if (allRelative_ && !stored.startsWith(QLatin1Char('/')))
            return true;
        for (const QString& prefix : prefixes_)
            if (stored == prefix || stored.startsWith(prefix + QLatin1Char('/')))
                return true;
        return false;
    }

  private:
    bool allRelative_ = false;
    QStringList prefixes_;
};

struct ScopedRow
{
    int64_t id = 0;
    std::optional<int64_t> athleteId;
    QString storedPath;
    QString station;
};

} // namespace

ImportSummary rebuildFolders(StoreConnection& c, const PipelineSetup& setup,
                             const QStringList& folders, RebuildRange range,
                             const ImportProgress& progress)
{
    ImportSummary summary;
    std::vector<std::pair<QString, QString>> missing;
    const QStringList files = dataFilesBelow(folders, missing);
    summary.refused = missing;
    WriteTransaction transaction(c);
    auto abort = [&](const QString& what) {
        ImportSummary failed;
        failed.refused = std::move(summary.refused);
        failed.failure = c.message(what) + QStringLiteral("; nothing was changed");
        transaction.rollback();
        return failed;
    };
    auto cancel = [&] {
        transaction.rollback();
        ImportSummary cancelled;
        cancelled.cancelled = true;
        return cancelled;
    };
    if (!transaction.ok())
        return abort(QStringLiteral("cannot start the rebuild"));

    TrialWriter writer(c, setup.write);
    const FolderScope scope(writer, setup.write.dataDirectory, folders);
    std::map<QString, ScopedRow> inScope; // by content hash
    QSet<QString> elsewhere;              // the contents of the other trials
    {
        Query q = c.run(QStringLiteral("SELECT id, content_hash, file_path, station, "
                                       "athlete_id FROM trials"));
        if (q == nullptr)
            return abort(QStringLiteral("cannot read the trials"));
        while (q->next()) {
            const QString hash = q->value(1).toString();
            const QString path = q->value(2).toString();
            const QString station = q->value(3).toString();
            const bool mine = station == setup.write.station ||
                              (!setup.legacyStation.isEmpty() && station == setup.legacyStation);
            if (range.everything || (mine && scope.holds(path))) {
                ScopedRow row{q->value(0).toLongLong(), std::nullopt, path, station};
                if (!q->value(4).isNull())
                    row.athleteId = q->value(4).toLongLong();
                inScope.emplace(hash, row);
            } else {
                elsewhere.insert(hash);
            }
        }
    }
    QHash<QString, TestType> types;
    QHash<QString, QString> athletes;
    if (!loadDecisions(c, types, athletes))
        return abort(QStringLiteral("cannot read the decisions"));
    writer.setAssignments(&athletes);

    std::set<int64_t> seen;
    QSet<QString> unreadable; // stored paths of files found but not readable: their trials stay
    noteFolders(summary, setup);
    PrepareContext context{setup.analysis, nullptr, &types, setup.exports};
    context.keptTrialsOnly = true;
    PreparationQueue queue(files, std::move(context));
    const int total = queue.total();
    std::vector<std::vector<PreparedTrial>> chunk;
    int first = 0;
    while (queue.next(chunk, first)) {
        for (size_t k = 0; k < chunk.size(); ++k) {
            const int i = first + static_cast<int>(k);
            if (progress && !progress(i, total, files[i]))
                return cancel();
            for (const PreparedTrial& p : chunk[k]) {
                noteSidecar(summary, p);
                const auto row = p.hash.isEmpty() ? inScope.end() : inScope.find(p.hash);
                if (!p.refusal.isEmpty()) {
                    summary.refused.emplace_back(files[i], p.refusal);
                    if (p.hash.isEmpty())
                        unreadable.insert(writer.storedPath(p.path));
                    else if (row != inScope.end())
                        seen.insert(row->second.id);
                    continue;
                }
                if (row != inScope.end()) {
                    if (seen.count(row->second.id) != 0) {
                        ++summary.alreadyThere; // a copy of a file found before
                        continue;
                    }
                    seen.insert(row->second.id);
                    Savepoint part(c);
                    if (!part.ok())
                        return abort(QString());
                    if (!writer.refresh(row->second.id, row->second.athleteId, p, true)) {
                        if (!refuseFile(c, part, summary, files[i]))
                            return abort(QStringLiteral("cannot rebuild %1").arg(files[i]));
                        continue;
                    }
                    if (!part.release())
                        return abort(QString());
                    ++summary.rebuilt;
                    continue;
                }
                if (elsewhere.contains(p.hash)) {
                    ++summary.alreadyThere; // another station's trial: left as it is
                    continue;
                }
                bool added = false;
                if (!addTrial(c, writer, p, files[i], summary, &added))
                    return abort(QStringLiteral("cannot add %1").arg(files[i]));
                if (added)
                    elsewhere.insert(p.hash);
            }
        }
    }
    // The trials of the range whose files were not found; their decisions stay.
    std::vector<qlonglong> gone;
    for (const auto& [hash, row] : inScope)
        if (seen.count(row.id) == 0 && !unreadable.contains(row.storedPath)) {
            gone.push_back(row.id);
            if (row.station != setup.write.station)
                ++summary.removedByStation[row.station];
        }
    constexpr size_t kPerStatement = 100;
    for (size_t from = 0; from < gone.size(); from += kPerStatement) {
        const size_t n = std::min(kPerStatement, gone.size() - from);
        QString sql = QStringLiteral("DELETE FROM trials WHERE id IN (");
        QVariantList ids;
        for (size_t k = 0; k < n; ++k) {
            sql += k ? QStringLiteral(", ?") : QStringLiteral("?");
            ids << gone[from + k];
        }
        Query q = c.run(sql + QLatin1Char(')'), ids);
        if (q == nullptr)
            return abort(QStringLiteral("cannot remove the trials whose files are gone"));
        // A club's server lets a station remove its own trials only: the others stay hidden
        // from the DELETE, and the rebuild must not pretend it replaced them.
        if (q->numRowsAffected() != static_cast<int>(n)) {
            c.clearProblem();
            ImportSummary failed;
            failed.refused = std::move(summary.refused);
            failed.failure =
                c.message(QStringLiteral("the role %1 may remove only the trials of its own "
                                         "stations; a rebuild of every trial runs as the "
                                         "database's owner")
                              .arg(c.role())) +
                QStringLiteral("; nothing was changed");
            transaction.rollback();
            return failed;
        }
    }
    summary.removed = static_cast<int>(gone.size());
    if (progress && !progress(total, total, QString()))
        return cancel();
    if (!transaction.commit())
        return abort(QStringLiteral("cannot commit the rebuild"));
    return summary;
}

ImportSummary reanalyseTrials(StoreConnection& c, const PipelineSetup& setup,
                              const std::vector<TrialRecord>& trials,
                              const std::vector<QString>& paths, const ImportProgress& progress)
{
    ImportSummary summary;
    QHash<QString, TestType> types;
    QHash<QString, QString> athletes;
    if (!loadWhatIsThere(c, nullptr, types, athletes)) {
        summary.failure = c.message(QStringLiteral("cannot read the decisions"));
        return summary;
    }
    QStringList files;
    for (const QString& p : paths)
        files << p;
    PreparationQueue queue(files, {setup.analysis, nullptr, &types, setup.exports});
    TrialWriter writer(c, setup.write);
    const int total = queue.total();
    std::vector<std::vector<PreparedTrial>> chunk;
    int first = 0;
    while (queue.next(chunk, first)) {
        const ImportSummary before = summary;
        WriteTransaction transaction(c);
        auto failChunk = [&](const QString& what) {
            return takeBackChunk(c, transaction, summary, before, what);
        };
        if (!transaction.ok())
            return failChunk(QStringLiteral("cannot start a transaction"));
        for (size_t k = 0; k < chunk.size(); ++k) {
            const int i = first + static_cast<int>(k);
            if (progress && !progress(i, total, files[i])) {
                summary.cancelled = true;
                if (!transaction.commit())
                    return failChunk(QStringLiteral("cannot commit"));
                return summary;
            }
            const TrialRecord& t = trials[static_cast<size_t>(i)];
            // The file's trial of this key: one of an export's trials side by side.
            const std::vector<PreparedTrial>& read = chunk[k];
            auto same = std::find_if(read.begin(), read.end(), [&t](const PreparedTrial& p) {
                return p.hash == t.contentHash;
            });
            const PreparedTrial& p = same != read.end() ? *same : read.front();
            if (!p.refusal.isEmpty()) {
                summary.refused.emplace_back(files[i], p.refusal);
                continue;
            }
            if (p.hash != t.contentHash) {
                summary.refused.emplace_back(
                    files[i], QStringLiteral("the file has changed since it was added"));
                continue;
            }
            Savepoint part(c);
            if (!part.ok())
                return failChunk(QString());
            if (!writer.refresh(t.id, t.athleteId, p, false)) {
                if (!refuseFile(c, part, summary, files[i]))
                    return failChunk(QStringLiteral("cannot store the new metrics"));
                continue;
            }
            if (!part.release())
                return failChunk(QString());
            ++summary.added;
        }
        if (!transaction.commit())
            return failChunk(QStringLiteral("cannot commit"));
    }
    if (progress)
        progress(total, total, QString());
    return summary;
}
