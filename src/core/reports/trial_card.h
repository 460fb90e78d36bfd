#pragma once

// A trial's result as the testing panel shows it the moment the recording ends: the protocol's
// headline metrics in large type, the quality flags in words, and each metric's change against
// the athlete's baseline (the mean of the best values of the sessions before today), judged by
// the smallest worthwhile change. A plain function of the analysis result and the athlete's
// history: any thread.

#include "core/analysis/test_analysis.h"
#include "core/reports/athlete_history.h"

#include <cstdint>
#include <string>
#include <vector>

struct HeadlineMetric
{
    const char* key;
    const char* label;
    bool lowerIsBetter; // contact times
};

// Countermovement and squat jump: jump height from the take-off velocity, RSI modified, peak
// power per kg; drop jump: RSI, contact time, height; hops: RSI of the best five, contact and
// flight times; pull: peak force, RFD 0-100 and 0-200 ms, force at 100 and 200 ms; force test:
// peak force, RFD 0-100 ms, impulse 0-200 ms.
[[nodiscard]] const std::vector<HeadlineMetric>& headlineMetricsOf(TestType type);

struct CardValue
{
    std::string key;
    std::string label;
    std::string unit;
    int decimals = 0;
    double value = kNotAvailable;
    Baseline baseline; // sessions == 0: none yet
    Change change;
    bool lowerIsBetter = false;
};

struct TrialCard
{
    TestType type = TestType::Countermovement;
    std::vector<CardValue> values;  // the headline metrics, in their order
    std::vector<std::string> flags; // the quality flags' reasons, one sentence each
    // Set when no number of the trial can be trusted (its weighing failed): what to do instead,
    // shown in place of the values and flags.
    std::string instruction;
};

// The card of a trial whose numbers cannot be trusted: its metrics without values and the
// instruction alone ("jumped before the weighing ended: press R").
[[nodiscard]] TrialCard untrustedCard(TrialCard card, const std::string& instruction);

// history: the athlete's trials (none: no baseline); today: the local day of the trial
// (localDay), whose own session never counts in its baseline.
[[nodiscard]] TrialCard trialCard(const AnalysisResult& result, const AthleteHistory* history,
                                  const SwcSettings& swc, int64_t today);

// "32.4 cm"; "-" when the trial does not give it.
[[nodiscard]] std::string cardValueText(const CardValue& value);
// "+1.2 cm against 31.2 (beyond the smallest worthwhile change of 0.8)", "no baseline yet", ...
[[nodiscard]] std::string cardChangeText(const CardValue& value);
