#include "core/analysis/quiet_standing.h"

#include "core/analysis/jump_analysis.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr int32_t kMinWindowMs = 20;
constexpr int32_t kPasses = 5;
constexpr double kCoarseMovement = 0.1;    // of the median force
constexpr double kMinOnsetFraction = 0.01; // of the still force
constexpr int32_t kSettleMs = 100;         // after the force has reached the level on stepping on

struct MeanSd
{
    double mean = 0.0;
    double sd = 0.0;
};

// Of samples base … base + to − 1.
MeanSd meanSd(const ForceTrace& f, int32_t base, int32_t to)
{
    double sum = 0.0;
    for (int32_t i = 0; i < to; ++i)
        sum += f(base + i);
    const double mean = sum / to;
    double squares = 0.0;
    for (int32_t i = 0; i < to; ++i)
        squares += (f(base + i) - mean) * (f(base + i) - mean);
    return {mean, to > 1 ? std::sqrt(squares / (to - 1)) : 0.0};
}

// 5 SD of the still stretch, but never less than a hundredth of the force itself: a window of a
// second or so can catch a slow sway at its flattest, and its SD then makes the sway a movement.
double limitOf(const MeanSd& weight, double floor)
{
    return std::max({kOnsetSds * weight.sd, kMinOnsetFraction * std::abs(weight.mean), floor});
}

} // namespace

int32_t excursionStart(const ForceTrace& f, int32_t i, double level, double tolerance, int32_t from)
{
    // Back while the force keeps approaching the level: a slow sway on the same side of it is
    // not part of the movement, and the force there is its own level, not the mean.
    const double side = f(i) > level ? 1.0 : -1.0;
    while (i > from) {
        const double before = (f(i - 1) - level) * side;
        if (before <= tolerance || before >= (f(i) - level) * side)
            break;
        --i;
    }
    return i;
}

namespace {

// Of samples base … base + min(1 s, end) − 1.
double medianOfFirstSecond(const ForceTrace& f, int32_t base, int32_t end)
{
    const int32_t longest = std::min(f.timebase.samples(kQuietWindowMs), end);
    std::vector<double> first(static_cast<size_t>(longest));
    for (int32_t i = 0; i < longest; ++i)
        first[static_cast<size_t>(i)] = f(base + i);
    std::nth_element(first.begin(), first.begin() + longest / 2, first.end());
    return first[static_cast<size_t>(longest / 2)];
}

// The still stretch among samples base … base + searchEnd − 1, its indices from base; median:
// of its first second, when known already.
QuietStart quietFrom(const ForceTrace& f, int32_t base, int32_t searchEnd, double floor,
                     std::optional<double> knownMedian)
{
    QuietStart q;
    q.firstMove = searchEnd;
    if (searchEnd < 1)
        return q;
    // A coarse look first: a movement of a tenth of the median force of the first second ends
    // the window, so that neither a movement early in the recording nor a slow sway misleads the
    // spread that the limit is made from.
    const int32_t longest = std::min(f.timebase.samples(kQuietWindowMs), searchEnd);
    const int32_t shortest = std::min(f.timebase.samples(kMinWindowMs), longest);
    int32_t windowEnd = longest;
    const double median = knownMedian ? *knownMedian : medianOfFirstSecond(f, base, searchEnd);
    const double coarse = std::max(kCoarseMovement * std::abs(median), floor);
    for (int32_t i = 0; i < longest; ++i)
        if (std::abs(f(base + i) - median) > coarse) {
            windowEnd =
                std::max(excursionStart(f, base + i, median, coarse / 2.0, base) - base, shortest);
            break;
        }
    MeanSd weight;
    for (int pass = 0; pass < kPasses; ++pass) {
        weight = meanSd(f, base, windowEnd);
        q.limit = limitOf(weight, floor);
        q.firstMove = searchEnd;
        for (int32_t i = 0; i < searchEnd; ++i)
            if (std::abs(f(base + i) - weight.mean) > q.limit) {
                // Within half the limit counts as back at the level, so that a slow sway does
                // not pull the start of a movement back by hundreds of milliseconds.
                q.firstMove = excursionStart(f, base + i, weight.mean, q.limit / 2.0, base) - base;
                break;
            }
        const int32_t shorter = std::max(q.firstMove, shortest);
        if (shorter >= windowEnd)
            break;
        windowEnd = shorter;
    }
    // All of the quiet stretch counts: a longer window averages out more of the sway.
    if (q.firstMove > windowEnd) {
        weight = meanSd(f, base, q.firstMove);
        q.limit = limitOf(weight, floor);
    }
    q.mean = weight.mean;
    q.sd = weight.sd;
    return q;
}

} // namespace

QuietStart findQuietStart(const ForceTrace& f, int32_t searchEnd, double floor, bool afterSettling)
{
    int32_t begin = 0;
    std::optional<double> median; // of the first second from begin
    if (afterSettling && searchEnd > 0) {
        // A recording that starts away from the level of its first second starts while the
        // person steps on: the still stretch begins once the force has reached that level.
        median = medianOfFirstSecond(f, 0, searchEnd);
        const double coarse = std::max(kCoarseMovement * std::abs(*median), floor);
        if (std::abs(f(0) - *median) > coarse) {
            while (begin < searchEnd && std::abs(f(begin) - *median) > coarse)
                ++begin;
            begin = std::min(begin + f.timebase.samples(kSettleMs), searchEnd);
            median.reset();
        }
    }
    QuietStart q = quietFrom(f, begin, searchEnd - begin, floor, median);
    q.begin = begin;
    q.firstMove += begin;
    q.weight = q.mean;
    q.weightSd = q.sd;
    q.weighFrom = q.begin;
    q.weighTo = q.firstMove;
    return q;
}
