#include "store/trial_preparation.h"

#include "core/datafiles/cp1252.h"
#include "core/datafiles/data_file.h"
#include "core/datafiles/safe_file.h"
#include "store/file_names.h"
#include "store/store_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString sexName(Sex sex)
{
    switch (sex) {
    case Sex::Female:
        return QStringLiteral("female");
    case Sex::Male:
        return QStringLiteral("male");
    }
    return {};
}

bool readRecording(const QString& path, size_t maxBytes, const PrepareContext& context,
                   PreparedTrial& p, std::string& bytes)
{
    p.path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const FileReadResult read = readRegularFile(nativePath(p.path).toStdString(), maxBytes, bytes);
    if (!read.ok) {
        p.refusal = QString::fromStdString(read.reason);
        return false;
    }
    p.hash =
        contentHashOf(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (context.knownHashes != nullptr && context.knownHashes->contains(p.hash)) {
        p.known = true;
        return false;
    }
    p.sidecar = readRecordingSidecar(p.path, p.hash, &p.sidecarProblem);
    return true;
}

std::optional<TestType> askedTestType(const PreparedTrial& p, const PrepareContext& context,
                                      std::optional<TestType> decidedType)
{
    if (!decidedType && context.decidedTypes != nullptr) {
        const auto it = context.decidedTypes->constFind(p.hash);
        if (it != context.decidedTypes->constEnd())
            decidedType = *it;
    }
    if (!decidedType && p.sidecar)
        decidedType = p.sidecar->testType;
    return decidedType;
}

namespace {

PreparedTrial prepareDataFile(const QString& path, const PrepareContext& context,
                              TestRecord& scratch, std::optional<TestType> decidedType)
{
    PreparedTrial p;
    std::string bytes;
    if (!readRecording(path, kMaxDataFileBytes, context, p, bytes))
        return p;
    p.chosenType = askedTestType(p, context, decidedType);
    p.facts = readTrialFacts(bytes, nativePath(p.path).toStdString(), scratch, context.analysis,
                             p.chosenType);
    if (!p.facts.ok) {
        p.refusal = QString::fromStdString(p.facts.error);
        return p;
    }
    if (p.chosenType && !testTypeFits(*p.chosenType, p.facts.kind))
        p.chosenType.reset();
    // Names come from files anyone can write: cleaned before anything stores or matches them.
    const QString name = QString::fromStdString(utf8FromCp1252(p.facts.subject.name));
    p.subjectName = cleanName(name);
    if (p.subjectName.size() > kMaxNameLength) {
        p.refusal = QStringLiteral("the subject's name has %1 characters; a data file of the "
                                   "program holds at most %2")
                        .arg(p.subjectName.size())
                        .arg(kMaxNameLength);
        return p;
    }
    p.subjectSex = sexName(p.facts.subject.sex);
    return p;
}

} // namespace

std::vector<PreparedTrial> prepareTrials(const QString& path, const PrepareContext& context,
                                         TestRecord& scratch, std::optional<TestType> decidedType)
{
    if (!isDataFileName(path.toStdString()))
        return prepareExports(path, context, decidedType);
    std::vector<PreparedTrial> one;
    one.push_back(prepareDataFile(path, context, scratch, decidedType));
    return one;
}

PreparedTrial prepareTrial(const QString& path, const PrepareContext& context, TestRecord& scratch,
                           std::optional<TestType> decidedType, const QString& key)
{
    if (isDataFileName(path.toStdString()))
        return prepareDataFile(path, context, scratch, decidedType);
    std::vector<PreparedTrial> all =
        prepareExports(path, context, decidedType, splitTrialKey(key).trial);
    if (all.empty()) {
        PreparedTrial none;
        none.path = path;
        none.refusal = QStringLiteral("the file holds no trial to read");
        return none;
    }
    return std::move(all.front());
}
