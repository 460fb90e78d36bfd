#include "store/export_import.h"

#include "core/datafiles/cp1252.h"
#include "core/datafiles/safe_file.h"
#include "store/data_folders.h"
#include "store/file_names.h"
#include "store/recording_sidecar.h"
#include "store/store_text.h"
#include "store/trial_preparation.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kMaxSettingsBytes = 16 * 1024;
// How far the sidecars of an export's trials side by side are looked for, when only they say
// how the file is read.
constexpr int kMaxKeptTrialSearch = 64;

const char kSettingsHeader[] =
    "# How tensa42 reads the exports of other plates in this folder, as 'tensa42-cli db import'\n"
    "# was told; the next import of the folder reads them the same way. Edit or remove freely:\n"
    "# rate=HZ, column=NAME|N, plates=A,B, unit=N|kN|kgf|lbf, trial=N, test=TYPE,\n"
    "# athlete=NAME, name-pattern=PATTERN (see tensa42-cli db --help).\n";

struct Token
{
    const char* name;
    const char* pattern;
};

const Token kTokens[] = {
    {"athlete", "[^/]+?"},
    {"date", "\\d{4}-\\d{2}-\\d{2}|\\d{8}|\\d{1,2}\\.\\d{1,2}\\.\\d{4}"},
    {"time", "\\d{2}[-:.h]?\\d{2}(?:[-:.m]?\\d{2})?"},
    {"test", "[A-Za-z]+"},
    {"n", "\\d+"},
    {"*", "[^/]*?"},
};

// The pattern as a regular expression of the end of a path: literals escaped, each token a
// named group. False with why for an unknown or repeated token.
bool patternExpression(const QString& pattern, QString& expression, QString& why)
{
    expression = QStringLiteral("(?:^|/)");
    QStringList seen;
    int i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != QLatin1Char('{')) {
            const int next = pattern.indexOf(QLatin1Char('{'), i);
            const QString literal = pattern.mid(i, next < 0 ? -1 : next - i);
            if (literal.contains(QLatin1Char('}'))) {
                why = QStringLiteral("a '}' without its '{'");
                return false;
            }
            expression += QRegularExpression::escape(literal);
            i = next < 0 ? pattern.size() : next;
            continue;
        }
        const int close = pattern.indexOf(QLatin1Char('}'), i);
        if (close < 0) {
            why = QStringLiteral("a '{' without its '}'");
            return false;
        }
        const QString name = pattern.mid(i + 1, close - i - 1);
        const Token* token = nullptr;
        for (const Token& t : kTokens)
            if (name == QLatin1String(t.name))
                token = &t;
        if (token == nullptr) {
            why = QStringLiteral("{%1} is not one of {athlete}, {date}, {time}, {test}, {n} and "
                                 "{*}")
                      .arg(name);
            return false;
        }
        if (name != QLatin1String("*") && seen.contains(name)) {
            why = QStringLiteral("{%1} stands twice").arg(name);
            return false;
        }
        seen << name;
        expression += name == QLatin1String("*")
                          ? QStringLiteral("(?:%1)").arg(QLatin1String(token->pattern))
                          : QStringLiteral("(?<%1>%2)").arg(name, QLatin1String(token->pattern));
        i = close + 1;
    }
    if (seen.isEmpty()) {
        why = QStringLiteral("it names nothing: give {athlete}, {date}, {time}, {test} or {n}");
        return false;
    }
    expression += QStringLiteral("$");
    return true;
}

std::optional<QDate> dateFrom(const QString& text)
{
    for (const char* format : {"yyyy-MM-dd", "yyyyMMdd", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

std::optional<QTime> timeFrom(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    const QTime t = digits.size() == 4   ? QTime::fromString(digits, QStringLiteral("HHmm"))
                    : digits.size() == 6 ? QTime::fromString(digits, QStringLiteral("HHmmss"))
                                         : QTime();
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

QString optionsText(const ExportOptions& o, const QString& key)
{
    if (key == QLatin1String("rate") && o.rateHz)
        return QString::number(*o.rateHz, 'g', 10);
    if (key == QLatin1String("column") && o.column)
        return QString::fromStdString(*o.column);
    if (key == QLatin1String("plates") && o.plates && o.plates->size() == 2)
        return QString::fromStdString((*o.plates)[0] + "," + (*o.plates)[1]);
    if (key == QLatin1String("unit") && o.unit)
        return QLatin1String(forceUnitName(*o.unit));
    if (key == QLatin1String("trial") && o.trial)
        return QString::number(*o.trial);
    return {};
}

// One "key=value" of a settings file; false with why.
bool takeSetting(const QString& key, const QString& value, ExportImportSettings& s, QString& why)
{
    const std::string text = value.toStdString();
    std::string message;
    if (key == QLatin1String("rate")) {
        bool ok = false;
        const double rate = value.toDouble(&ok);
        if (!ok || !validRate(rate)) {
            why = QStringLiteral("rate must be from 100 to 10000 Hz");
            return false;
        }
        s.options.rateHz = rate;
    } else if (key == QLatin1String("column")) {
        if (value.isEmpty()) {
            why = QStringLiteral("column needs a column's name or number");
            return false;
        }
        s.options.column = text;
    } else if (key == QLatin1String("plates")) {
        auto plates = platesFromText(text, message);
        if (!plates) {
            why = QString::fromStdString(message);
            return false;
        }
        s.options.plates = std::move(plates);
    } else if (key == QLatin1String("unit")) {
        const auto unit = forceUnitFromName(text);
        if (!unit) {
            why = QStringLiteral("unit must be N, kN, kgf or lbf");
            return false;
        }
        s.options.unit = unit;
    } else if (key == QLatin1String("trial")) {
        bool ok = false;
        const int trial = value.toInt(&ok);
        if (!ok || trial < 1) {
            why = QStringLiteral("trial counts from 1");
            return false;
        }
        s.options.trial = trial;
    } else if (key == QLatin1String("test")) {
        const auto type = testTypeFromName(value.toLower().toStdString());
        if (!type) {
            why = QStringLiteral("test must be cmj, sj, drop, hops, isometric or force");
            return false;
        }
        s.testType = type;
    } else if (key == QLatin1String("athlete")) {
        s.athlete = cleanName(value);
        if (s.athlete.size() > kMaxNameLength) {
            why = QStringLiteral("the athlete's name is longer than a name may be");
            return false;
        }
    } else if (key == QLatin1String("name-pattern")) {
        if (!checkNamePattern(value, why)) {
            why = QStringLiteral("name-pattern: ") + why;
            return false;
        }
        s.namePattern = value;
    } else {
        why = QStringLiteral("'%1' is not a setting of the folder").arg(key);
        return false;
    }
    return true;
}

// The settings that hold for a file: those of the deepest folder above it, and its path below
// that folder.
const ExportFolder* folderOf(const ExportFolders& all, const QString& path, QString& relative)
{
    const ExportFolder* best = nullptr;
    for (const ExportFolder& f : all.folders) {
        if (path.startsWith(f.folder + QLatin1Char('/')) &&
            (best == nullptr || f.folder.size() > best->folder.size()))
            best = &f;
    }
    relative = best != nullptr ? path.mid(best->folder.size() + 1) : QFileInfo(path).fileName();
    return best;
}

QString withoutExtension(const QString& relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    const int dot = relative.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? relative.left(dot) : relative;
}

} // namespace

bool ExportImportSettings::empty() const
{
    return !options.rateHz && !options.column && !options.plates && !options.unit &&
           !options.trial && namePattern.isEmpty() && athlete.isEmpty() && !testType;
}

bool checkNamePattern(const QString& pattern, QString& why)
{
    QString expression;
    return patternExpression(pattern, expression, why);
}

NameFacts factsFromName(const QString& pattern, const QString& relativePath)
{
    NameFacts facts;
    QString expression, why;
    if (!patternExpression(pattern, expression, why))
        return facts;
    const QRegularExpression re(expression);
    const QRegularExpressionMatch m = re.match(withoutExtension(relativePath));
    if (!m.hasMatch())
        return facts;
    facts.matched = true;
    facts.athlete = cleanName(m.captured(QStringLiteral("athlete")));
    const QString test = m.captured(QStringLiteral("test"));
    if (!test.isEmpty()) {
        facts.testType = testTypeFromName(test.toLower().toStdString());
        if (!facts.testType)
            facts.problem = QStringLiteral("'%1' of the name is not a test type").arg(test);
    }
    const QString dateText = m.captured(QStringLiteral("date"));
    if (!dateText.isEmpty()) {
        const auto date = dateFrom(dateText);
        const QString timeText = m.captured(QStringLiteral("time"));
        const auto time =
            timeText.isEmpty() ? std::optional<QTime>(QTime(0, 0)) : timeFrom(timeText);
        if (date && time)
            facts.recordedAt = QDateTime(*date, *time).toSecsSinceEpoch();
        else
            facts.problem = QStringLiteral("'%1' of the name is not a date and time")
                                .arg(dateText + (timeText.isEmpty() ? QString() : " " + timeText));
    }
    return facts;
}

bool readFolderSettings(const QString& folder, ExportImportSettings& settings, QString& problem)
{
    settings = {};
    const QString path = QDir(folder).filePath(QLatin1String(kFolderSettingsFile));
    std::string bytes;
    const FileReadResult read =
        readRegularFile(nativePath(path).toStdString(), kMaxSettingsBytes, bytes);
    if (!read.ok) {
        if (read.error == ENOENT)
            return true;
        problem = QString::fromStdString(read.reason);
        return false;
    }
    const QStringList lines =
        QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        QString why;
        if (eq < 0)
            why = QStringLiteral("not key=value");
        else
            (void)takeSetting(line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), settings, why);
        if (!why.isEmpty()) {
            problem = QStringLiteral("line %1: %2").arg(n + 1).arg(why);
            settings = {};
            return false;
        }
    }
    return true;
}

bool writeFolderSettings(const QString& folder, const ExportImportSettings& s, QString& error)
{
    std::string text = kSettingsHeader;
    for (const char* key : {"rate", "column", "plates", "unit", "trial"}) {
        const QString value = optionsText(s.options, QLatin1String(key));
        if (!value.isEmpty())
            text += std::string(key) + "=" + value.toStdString() + "\n";
    }
    if (s.testType)
        text += std::string("test=") + testTypeName(*s.testType) + "\n";
    if (!s.athlete.isEmpty())
        text += "athlete=" + s.athlete.toStdString() + "\n";
    if (!s.namePattern.isEmpty())
        text += "name-pattern=" + s.namePattern.toStdString() + "\n";
    const QString path = QDir(folder).filePath(QLatin1String(kFolderSettingsFile));
    if (!writeFileAtomically(nativePath(path).toStdString(), text)) {
        error = QStringLiteral("cannot write %1: %2")
                    .arg(shownPath(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

ExportImportSettings settingsOver(const ExportImportSettings& kept,
                                  const ExportImportSettings& given)
{
    ExportImportSettings s = kept;
    const ExportOptions& g = given.options;
    if (g.rateHz)
        s.options.rateHz = g.rateHz;
    // One plate or two: what is given now replaces the other.
    if (g.column || g.plates) {
        s.options.column = g.column;
        s.options.plates = g.plates;
    }
    if (g.unit)
        s.options.unit = g.unit;
    if (g.trial)
        s.options.trial = g.trial;
    if (!given.namePattern.isEmpty())
        s.namePattern = given.namePattern;
    if (!given.athlete.isEmpty())
        s.athlete = given.athlete;
    if (given.testType)
        s.testType = given.testType;
    return s;
}

std::shared_ptr<const ExportFolders> exportFolders(const QStringList& folders,
                                                   const ExportImportSettings& given, bool keep)
{
    auto all = std::make_shared<ExportFolders>();
    all->given = given;
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        if (!info.isDir())
            continue;
        ExportFolder f;
        f.folder = QDir::cleanPath(info.absoluteFilePath());
        ExportImportSettings kept;
        QString problem;
        const QString file = QDir(f.folder).filePath(QLatin1String(kFolderSettingsFile));
        if (!readFolderSettings(f.folder, kept, problem))
            all->problems.emplace_back(file, problem + QStringLiteral("; the folder's exports "
                                                                      "were read without it"));
        f.settings = settingsOver(kept, given);
        if (keep && !given.empty() && f.settings.empty() == false) {
            QString error;
            if (!writeFolderSettings(f.folder, f.settings, error))
                all->problems.emplace_back(file, error);
        }
        all->folders.push_back(std::move(f));
    }
    return all;
}

namespace {

// The rest of one trial's preparation, once it is read: its remarks, what its name says, its
// analysis, and its sidecar written where it lacks what the import found.
void finishExportTrial(PreparedTrial& p, const ExportTrial& trial, const ExportReading& reading,
                       const ExportImportSettings& settings, const QString& relative,
                       const PrepareContext& context, std::optional<TestType> decidedType)
{
    auto note = [&p](const QString& text) {
        p.note += (p.note.isEmpty() ? QString() : QStringLiteral("; ")) + text;
    };
    // How it was read, when something of it was passed over or gave way.
    for (const std::string& remark : readingRemarks(reading))
        note(QString::fromStdString(remark));

    NameFacts name;
    if (!settings.namePattern.isEmpty()) {
        name = factsFromName(settings.namePattern, relative);
        if (!name.matched)
            note(QStringLiteral("does not match the name pattern %1; what it would give stays "
                                "to be assigned")
                     .arg(settings.namePattern));
        else if (!name.problem.isEmpty())
            note(name.problem + QStringLiteral("; left to be assigned"));
    }
    // A decision or the sidecar first; then what the import was told, by option or name.
    p.chosenType = askedTestType(p, context, decidedType);
    if (!p.chosenType)
        p.chosenType = settings.testType ? settings.testType : name.testType;
    p.facts = exportTrialFacts(trial, context.analysis, p.chosenType);

    const QString athlete = !settings.athlete.isEmpty() ? settings.athlete : name.athlete;
    p.subjectName = cleanName(athlete);
    if (p.subjectName.size() > kMaxNameLength) {
        p.refusal = QStringLiteral("the athlete's name from its name has %1 characters; a name "
                                   "has at most %2")
                        .arg(p.subjectName.size())
                        .arg(kMaxNameLength);
        return;
    }
    p.facts.subject.name = cp1252NearestFromUtf8(p.subjectName.toStdString());
    if (p.sidecar && p.sidecar->recordedAt)
        p.facts.recordedAt = *p.sidecar->recordedAt;
    else if (name.recordedAt)
        p.facts.recordedAt = *name.recordedAt;
    else
        p.facts.recordedAt = QFileInfo(p.path).lastModified().toSecsSinceEpoch();

    // What the file does not say goes beside it, so that a rebuild reads it the same way.
    RecordingSidecar facts = p.sidecar.value_or(RecordingSidecar());
    facts.contentHash = p.hash;
    if (facts.exportMapping.isEmpty())
        facts.exportMapping = QString::fromStdString(mappingText(trial.mapping));
    if (!facts.recordedAt)
        facts.recordedAt = p.facts.recordedAt;
    if (!facts.testType && p.chosenType)
        facts.testType = p.chosenType;
    if (facts.athleteName.isEmpty() && facts.athleteUid.isEmpty() && !p.subjectName.isEmpty())
        facts.athleteName = p.subjectName;
    if (!p.sidecar || facts != *p.sidecar) {
        QString why;
        if (!writeRecordingSidecar(p.path, facts, why))
            note(why + QStringLiteral(": added, but a rebuild reads it by the folder's settings "
                                      "alone"));
        p.sidecar = facts;
    }
}

} // namespace

std::vector<PreparedTrial> prepareExports(const QString& path, const PrepareContext& context,
                                          std::optional<TestType> decidedType, int onlyTrial)
{
    PreparedTrial p;
    std::string bytes;
    if (!readRecording(path, kMaxExportFileBytes, context, p, bytes))
        return {std::move(p)};
    QString relative;
    const ExportFolder* folder =
        context.exports ? folderOf(*context.exports, p.path, relative) : nullptr;
    if (!context.exports)
        relative = QFileInfo(p.path).fileName();
    const ExportImportSettings settings = folder            ? folder->settings
                                          : context.exports ? context.exports->given
                                                            : ExportImportSettings{};
    auto keptMapping = [](const std::optional<RecordingSidecar>& sidecar) {
        std::optional<ExportMapping> kept;
        if (sidecar && !sidecar->exportMapping.isEmpty()) {
            std::string why;
            kept = mappingFromText(sidecar->exportMapping.toStdString(), why);
        }
        return kept;
    };

    // The mapping kept beside the file reads it as before (one trial, keyed by the file); else
    // the options and the file's names.
    const std::optional<ExportMapping> kept = onlyTrial > 0 ? std::nullopt : keptMapping(p.sidecar);
    ExportOptions options = settings.options;
    if (onlyTrial > 0)
        options.trial = onlyTrial;
    const ExportReading reading =
        kept ? readForceExport(bytes, {}, &*kept) : readForceExport(bytes, options);
    // Trials side by side: which there are, also when the options read none of them and only
    // their sidecars' mappings do (the options given at the import are not given again).
    std::vector<int> trials;
    if (reading.ok && !kept && reading.trials.front().mapping.trials > 1) {
        for (const ExportTrial& read : reading.trials)
            trials.push_back(read.mapping.trial);
    } else if (!reading.ok) {
        for (int k = onlyTrial > 0 ? onlyTrial : 1; k <= kMaxKeptTrialSearch; ++k) {
            const std::optional<ExportMapping> own =
                keptMapping(readRecordingSidecar(p.path, trialKey(p.hash, k)));
            if (own && own->trials > 1) {
                for (int n = 1; n <= own->trials; ++n)
                    if (onlyTrial == 0 || n == onlyTrial)
                        trials.push_back(n);
                break;
            }
            if (onlyTrial > 0)
                break;
        }
    }
    if (!reading.ok && trials.empty()) {
        p.refusal = QString::fromStdString(reading.message);
        return {std::move(p)};
    }
    if (trials.empty()) {
        finishExportTrial(p, reading.trials.front(), reading, settings, relative, context,
                          decidedType);
        return {std::move(p)};
    }

    // Each is a trial of its own, with its own key and sidecar. A rebuild brings back those a
    // sidecar keeps (all when none does), unless one trial is asked for.
    const QString fileHash = p.hash;
    std::vector<PreparedTrial> out;
    for (const int trial : trials) {
        PreparedTrial t;
        t.path = p.path;
        t.hash = trialKey(fileHash, trial);
        if (context.knownHashes != nullptr && context.knownHashes->contains(t.hash)) {
            t.known = true;
            out.push_back(std::move(t));
            continue;
        }
        t.sidecar = readRecordingSidecar(t.path, t.hash, &t.sidecarProblem);
        out.push_back(std::move(t));
    }
    const bool anyKept = std::any_of(out.begin(), out.end(),
                                     [](const PreparedTrial& t) { return t.sidecar.has_value(); });
    std::vector<PreparedTrial> taken;
    for (size_t k = 0; k < out.size(); ++k) {
        PreparedTrial& t = out[k];
        if (context.keptTrialsOnly && anyKept && !t.sidecar && !options.trial)
            continue;
        if (!t.known) {
            if (const std::optional<ExportMapping> own = keptMapping(t.sidecar)) {
                const ExportReading again = readForceExport(bytes, {}, &*own);
                if (!again.ok || again.trials.size() != 1)
                    t.refusal = QString::fromStdString(
                        again.ok ? std::string("its sidecar's mapping reads no single trial")
                                 : again.message);
                else
                    finishExportTrial(t, again.trials.front(), again, settings, relative, context,
                                      decidedType);
            } else if (!reading.ok) {
                t.refusal = QString::fromStdString(reading.message);
            } else {
                finishExportTrial(t, reading.trials[k], reading, settings, relative, context,
                                  decidedType);
            }
        }
        taken.push_back(std::move(t));
    }
    return taken;
}

OpenExports openExports(const QString& folder, const ExportImportSettings& given)
{
    OpenExports open;
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!readFolderSettings(clean, open.kept, open.keptProblem))
        open.kept = {};
    const ExportOptions options = settingsOver(open.kept, given).options;
    std::vector<std::pair<QString, QString>> notTaken;
    for (const QString& file : dataFilesBelow({clean}, notTaken)) {
        if (isDataFileName(file.toStdString()))
            continue;
        ++open.exports;
        std::string bytes;
        if (!readRegularFile(nativePath(file).toStdString(), kMaxExportFileBytes, bytes).ok)
            continue; // the import names it
        const QString hash =
            contentHashOf(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
        // Read before: the mapping beside it reads it again, whatever the options.
        bool mapped = false;
        for (const int trial : {0, 1}) {
            const auto sidecar = readRecordingSidecar(file, trialKey(hash, trial));
            mapped = mapped || (sidecar && !sidecar->exportMapping.isEmpty());
        }
        if (mapped)
            continue;
        const ExportReading reading = readForceExport(bytes, options);
        if (reading.ok)
            continue;
        if (open.refused++ == 0) {
            open.firstFile = file;
            open.message = QString::fromStdString(reading.message);
        }
    }
    return open;
}
