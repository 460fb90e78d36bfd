#include "store/trial_preparation.h"

#include "core/datafiles/cp1252.h"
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

PreparedTrial prepareTrial(const QString& path, const PrepareContext& context, TestRecord& scratch,
                           std::optional<TestType> decidedType)
{
    PreparedTrial p;
    p.path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QFile file(p.path);
    if (!file.open(QIODevice::ReadOnly)) {
        p.refusal = file.errorString();
        return p;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        p.refusal = file.errorString();
        return p;
    }
    p.hash = contentHashOf(bytes);
    if (context.knownHashes != nullptr && context.knownHashes->contains(p.hash)) {
        p.known = true;
        return p;
    }
    p.sidecar = readRecordingSidecar(p.path, p.hash);
    if (!decidedType && context.decidedTypes != nullptr) {
        const auto it = context.decidedTypes->constFind(p.hash);
        if (it != context.decidedTypes->constEnd())
            decidedType = *it;
    }
    p.chosenType = decidedType;
    if (!p.chosenType && p.sidecar)
        p.chosenType = p.sidecar->testType;
    p.facts = readTrialFacts(std::string_view(bytes.constData(), bytes.size()),
                             QFile::encodeName(p.path).toStdString(), scratch, context.analysis,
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
