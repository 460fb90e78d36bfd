#include "store/analysis_settings.h"

#include "core/analysis/test_analysis.h"
#include "store/store_home.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

const char kAnalysisGroup[] = "analysis";
const char kHistoryGroup[] = "history";
const char kOnsetRuleKey[] = "onset_rule";
const char kJumpOnsetKey[] = "jump_onset";
const char kSwcFactorKey[] = "swc_factor";
const char kBandPrefix[] = "swc_"; // swc_<metric key>: a fixed band of that metric

QString iniPath(const QString& home)
{
    return QDir(home).filePath(QString::fromLatin1(kStoreSettingsFileName));
}

// "2.5" in any locale, the shortest text that reads back the same.
QString numberText(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> numberOf(const QVariant& value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool inRange(const AnalysisSettingRange& r, double v)
{
    return (v >= r.low && v <= r.high) || (r.zeroMeans != nullptr && v == 0.0);
}

QString rangeText(double low, double high, const char* unit)
{
    QString text = QStringLiteral("from %1 to %2").arg(numberText(low), numberText(high));
    if (unit != nullptr && *unit != '\0')
        text += QLatin1Char(' ') + QString::fromLatin1(unit);
    return text;
}

void readIni(const QString& home, AnalysisSettings& s, QStringList* problems)
{
    const QString path = iniPath(home);
    if (home.isEmpty() || !QFileInfo::exists(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    auto problem = [&](const QString& group, const QString& key, const QString& why) {
        if (problems != nullptr)
            *problems << QStringLiteral("%1 [%2] %3: %4; the default is used")
                             .arg(QDir::toNativeSeparators(path), group, key, why);
    };

    ini.beginGroup(QLatin1String(kAnalysisGroup));
    const AnalysisSettings defaults;
    for (const AnalysisSettingRange& r : analysisSettingRanges()) {
        const QString key = QString::fromLatin1(r.key);
        if (!ini.contains(key))
            continue;
        const auto v = numberOf(ini.value(key));
        if (!v || !inRange(r, *v)) {
            problem(QLatin1String(kAnalysisGroup), key,
                    QStringLiteral("'%1' is not a number %2")
                        .arg(ini.value(key).toString(), rangeText(r.low, r.high, r.unit)));
            continue;
        }
        s.analysis.*r.field = *v;
    }
    if (ini.contains(QLatin1String(kOnsetRuleKey))) {
        const QString rule = ini.value(QLatin1String(kOnsetRuleKey)).toString().trimmed();
        bool known = false;
        for (OnsetRule candidate : {OnsetRule::Sds, OnsetRule::Force, OnsetRule::Percent})
            if (rule == QLatin1String(onsetRuleName(candidate))) {
                s.analysis.onsetRule = candidate;
                known = true;
            }
        if (!known)
            problem(QLatin1String(kAnalysisGroup), QLatin1String(kOnsetRuleKey),
                    QStringLiteral("'%1' is not sd, force or percent").arg(rule));
    }
    if (ini.contains(QLatin1String(kJumpOnsetKey))) {
        const QString rule = ini.value(QLatin1String(kJumpOnsetKey)).toString().trimmed();
        if (const auto known = jumpOnsetRuleFromName(rule.toStdString()))
            s.analysis.jumpOnset = *known;
        else
            problem(QLatin1String(kAnalysisGroup), QLatin1String(kJumpOnsetKey),
                    QStringLiteral("'%1' is not fitted, threshold or threshold-30ms").arg(rule));
    }
    ini.endGroup();

    ini.beginGroup(QLatin1String(kHistoryGroup));
    for (const QString& key : ini.childKeys()) {
        const auto v = numberOf(ini.value(key));
        if (key == QLatin1String(kSwcFactorKey)) {
            if (v && *v >= kMinSwcFactor && *v <= kMaxSwcFactor)
                s.swc.factor = *v;
            else
                problem(QLatin1String(kHistoryGroup), key,
                        QStringLiteral("'%1' is not a number %2")
                            .arg(ini.value(key).toString(),
                                 rangeText(kMinSwcFactor, kMaxSwcFactor, "")));
        } else if (key.startsWith(QLatin1String(kBandPrefix))) {
            const std::string metric = key.mid(int(sizeof kBandPrefix) - 1).toStdString();
            if (v && *v > 0.0)
                s.swc.bands[metric] = *v;
            else
                problem(
                    QLatin1String(kHistoryGroup), key,
                    QStringLiteral("'%1' is not a positive number").arg(ini.value(key).toString()));
        }
    }
    ini.endGroup();
}

} // namespace

const std::vector<AnalysisSettingRange>& analysisSettingRanges()
{
    static const std::vector<AnalysisSettingRange> ranges = {
        {"takeoff_threshold_n", "--takeoff-threshold", "N", 1.0, 1000.0,
         &AnalysisOptions::takeoffThreshold, nullptr},
        {"onset_sd", "--onset-sd", "SD", 1.0, 20.0, &AnalysisOptions::onsetSds, nullptr},
        {"onset_force_n", "--onset-force", "N", 1.0, 1000.0, &AnalysisOptions::onsetForce, nullptr},
        {"onset_percent", "--onset-percent", "%", 0.1, 50.0, &AnalysisOptions::onsetPercent,
         nullptr},
        {"contact_limit_ms", "--contact-limit", "ms", 50.0, 2000.0,
         &AnalysisOptions::contactLimitMs, nullptr},
        {"hop_contact_limit_ms", "--hop-contact-limit", "ms", 50.0, 5000.0,
         &AnalysisOptions::hopContactLimitMs, nullptr},
        {"squat_dip_percent", "--squat-dip-percent", "%", 0.1, 50.0,
         &AnalysisOptions::squatDipPercent, "the onset's SD limit"},
    };
    return ranges;
}

AnalysisSettings loadAnalysisSettings(const QString& homeDirectory, QStringList* problems)
{
    AnalysisSettings s;
    readIni(homeDirectory, s, problems);
    return s;
}

SwcSettings loadSwcSettings(const QString& homeDirectory)
{
    return loadAnalysisSettings(homeDirectory).swc;
}

QString checkAnalysisSettings(const AnalysisSettings& s)
{
    for (const AnalysisSettingRange& r : analysisSettingRanges())
        if (!inRange(r, s.analysis.*r.field))
            return QStringLiteral("%1 must be %2%3.")
                .arg(QString::fromLatin1(r.key), rangeText(r.low, r.high, r.unit),
                     r.zeroMeans ? QStringLiteral(", or 0 for %1").arg(QLatin1String(r.zeroMeans))
                                 : QString());
    if (!(s.swc.factor >= kMinSwcFactor && s.swc.factor <= kMaxSwcFactor))
        return QStringLiteral("The share of the between-session SD must be %1.")
            .arg(rangeText(kMinSwcFactor, kMaxSwcFactor, ""));
    for (const auto& [metric, band] : s.swc.bands)
        if (!(band > 0.0 && std::isfinite(band)))
            return QStringLiteral("The band of %1 must be a positive number.")
                .arg(QString::fromStdString(metric));
    return {};
}

bool saveAnalysisSettings(const QString& homeDirectory, const AnalysisSettings& s, QString& error)
{
    error = checkAnalysisSettings(s);
    if (!error.isEmpty())
        return false;
    QSettings ini(iniPath(homeDirectory), QSettings::IniFormat);
    ini.remove(QLatin1String(kAnalysisGroup));
    ini.remove(QLatin1String(kHistoryGroup));
    ini.beginGroup(QLatin1String(kAnalysisGroup));
    for (const AnalysisSettingRange& r : analysisSettingRanges())
        ini.setValue(QLatin1String(r.key), numberText(s.analysis.*r.field));
    ini.setValue(QLatin1String(kOnsetRuleKey), QLatin1String(onsetRuleName(s.analysis.onsetRule)));
    ini.setValue(QLatin1String(kJumpOnsetKey),
                 QLatin1String(jumpOnsetRuleName(s.analysis.jumpOnset)));
    ini.endGroup();
    ini.beginGroup(QLatin1String(kHistoryGroup));
    ini.setValue(QLatin1String(kSwcFactorKey), numberText(s.swc.factor));
    for (const auto& [metric, band] : s.swc.bands)
        ini.setValue(QLatin1String(kBandPrefix) + QString::fromStdString(metric), numberText(band));
    ini.endGroup();
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        error = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(ini.fileName()));
        return false;
    }
    return true;
}

std::vector<AnalysisSettingText> analysisSettingTexts(const AnalysisSettings& s)
{
    std::vector<AnalysisSettingText> out;
    for (const AnalysisSettingRange& r : analysisSettingRanges()) {
        const double v = s.analysis.*r.field;
        out.push_back(
            {r.key, v == 0.0 && r.zeroMeans ? std::string() : numberText(v).toStdString(), r.unit});
        if (std::string(r.key) == "onset_sd") {
            out.push_back({kJumpOnsetKey, jumpOnsetRuleName(s.analysis.jumpOnset), ""});
            out.push_back({kOnsetRuleKey, onsetRuleName(s.analysis.onsetRule), ""});
        }
    }
    out.push_back({kSwcFactorKey, numberText(s.swc.factor).toStdString(), "x SD"});
    std::vector<std::string> metrics;
    for (const TestType type : {TestType::Countermovement, TestType::Force})
        for (const MainMetric& m : mainMetricsOf(type))
            metrics.push_back(m.key);
    for (const auto& [metric, band] : s.swc.bands)
        if (std::find(metrics.begin(), metrics.end(), metric) == metrics.end())
            metrics.push_back(metric);
    for (const std::string& metric : metrics) {
        const auto band = s.swc.bands.find(metric);
        const MainMetric* m = mainMetric(metric);
        out.push_back(
            {kBandPrefix + metric,
             band != s.swc.bands.end() ? numberText(band->second).toStdString() : std::string(),
             m ? m->unit : ""});
    }
    return out;
}

bool setAnalysisSetting(AnalysisSettings& s, const std::string& key, const std::string& text,
                        std::string& error)
{
    const QString value = QString::fromStdString(text).trimmed();
    const auto number = numberOf(value);
    for (const AnalysisSettingRange& r : analysisSettingRanges()) {
        if (key != r.key)
            continue;
        if (value.isEmpty() && r.zeroMeans) {
            s.analysis.*r.field = 0.0;
            return true;
        }
        if (!number || !inRange(r, *number)) {
            error = key + " must be a number " + rangeText(r.low, r.high, r.unit).toStdString() +
                    (r.zeroMeans ? std::string(", or empty for ") + r.zeroMeans : std::string());
            return false;
        }
        s.analysis.*r.field = *number;
        return true;
    }
    if (key == kOnsetRuleKey) {
        for (OnsetRule rule : {OnsetRule::Sds, OnsetRule::Force, OnsetRule::Percent})
            if (value == QLatin1String(onsetRuleName(rule))) {
                s.analysis.onsetRule = rule;
                return true;
            }
        error = "onset_rule must be sd, force or percent";
        return false;
    }
    if (key == kJumpOnsetKey) {
        if (const auto rule = jumpOnsetRuleFromName(value.toStdString())) {
            s.analysis.jumpOnset = *rule;
            return true;
        }
        error = "jump_onset must be fitted, threshold or threshold-30ms";
        return false;
    }
    if (key == kSwcFactorKey) {
        if (!number || *number < kMinSwcFactor || *number > kMaxSwcFactor) {
            error = "swc_factor must be a number " +
                    rangeText(kMinSwcFactor, kMaxSwcFactor, "").toStdString();
            return false;
        }
        s.swc.factor = *number;
        return true;
    }
    if (key.rfind(kBandPrefix, 0) == 0 && key.size() > sizeof kBandPrefix - 1) {
        const std::string metric = key.substr(sizeof kBandPrefix - 1);
        const bool name = std::all_of(metric.begin(), metric.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (!name) {
            error = "no setting '" + key + "'";
            return false;
        }
        if (value.isEmpty()) {
            s.swc.bands.erase(metric);
            return true;
        }
        if (!number || !(*number > 0.0)) {
            error = key + " must be a number above 0, or empty for swc_factor x SD";
            return false;
        }
        s.swc.bands[metric] = *number;
        return true;
    }
    error = "no setting '" + key + "'";
    return false;
}

std::string methodTextFor(const std::string& testType, const AnalysisOptions& options)
{
    const auto type = testTypeFromName(testType);
    return type ? analysisMethod(*type, options).settingsText() : std::string();
}
