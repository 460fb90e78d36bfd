#pragma once

// The analyses' settings of a program's home, shared by the program and the command-line tool:
// the jump and force analyses' thresholds in tensa42.ini's [analysis] group (the h-calcul
// keeps its own fixed flight threshold) and the smallest worthwhile change of the trends in its
// [history] group. A value missing from the file, or one outside its range, is the default.

#include "core/analysis/jump_analysis.h"
#include "core/reports/athlete_history.h"

#include <QString>
#include <QStringList>

struct AnalysisSettings
{
    AnalysisOptions analysis;
    SwcSettings swc;

    bool operator==(const AnalysisSettings&) const = default;
};

// A number setting of the analyses: its key in [analysis] (and in a result's method text), its
// range and where it lives in AnalysisOptions. zeroMeans: 0 is allowed too and means this.
struct AnalysisSettingRange
{
    const char* key;
    const char* option; // the metrics command's
    const char* unit;
    double low;
    double high;
    double AnalysisOptions::*field;
    const char* zeroMeans;
};

// takeoff_threshold_n, onset_sd, onset_force_n, onset_percent, contact_limit_ms,
// hop_contact_limit_ms, squat_dip_percent; the same ranges as the metrics command's options.
const std::vector<AnalysisSettingRange>& analysisSettingRanges();
// The smallest worthwhile change as a share of the between-session SD.
inline constexpr double kMinSwcFactor = 0.05;
inline constexpr double kMaxSwcFactor = 2.0;

// The settings kept in a home's tensa42.ini. Each value of the file that cannot be used is named
// in problems (it is the default then).
AnalysisSettings loadAnalysisSettings(const QString& homeDirectory,
                                      QStringList* problems = nullptr);

// Only the smallest worthwhile change of a home (the views of the history).
SwcSettings loadSwcSettings(const QString& homeDirectory);

// The first value outside its range, as a sentence; empty when all fit.
QString checkAnalysisSettings(const AnalysisSettings& settings);

// Writes [analysis] and [history] of the home's tensa42.ini; other groups stay. False with
// error.
bool saveAnalysisSettings(const QString& homeDirectory, const AnalysisSettings& settings,
                          QString& error);

// The settings as key, value and unit texts, in the dialog's order: the ranges' keys,
// jump_onset and onset_rule after onset_sd, swc_factor and swc_METRIC for every main metric
// (empty value: no band of its own; an empty squat_dip_percent: the onset's SD limit).
struct AnalysisSettingText
{
    std::string key;
    std::string value;
    std::string unit;
};
std::vector<AnalysisSettingText> analysisSettingTexts(const AnalysisSettings& settings);

// Sets one setting from text as a user gives it (an empty text clears a band or the squat
// jump's dip). False with error for an unknown key or a value outside its range.
bool setAnalysisSetting(AnalysisSettings& settings, const std::string& key,
                        const std::string& value, std::string& error);

// The settings a result of this type would be computed with, as its stored method text
// ("key=value;..."); empty for an unknown test type.
std::string methodTextFor(const std::string& testType, const AnalysisOptions& options);
