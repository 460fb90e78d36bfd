#include "core/analysis/quiet_standing.h"

#include "core/analysis/jump_analysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t kMinWindow = 20;
constexpr int32_t kPasses = 5;
constexpr double kCoarseMovement = 0.1;    // of the median force
constexpr double kMinOnsetFraction = 0.01; // of the still force
constexpr int32_t kSettleMs = 100;         // after the force has reached the level on stepping on

struct MeanSd
{
    double mean = 0.0;
    double sd = 0.0;
};

MeanSd meanSd(const int32_t* s, double gain, int32_t to)
{
    double sum = 0.0;
    for (int32_t i = 0; i < to; ++i)
        sum += s[i] * gain;
    const double mean = sum / to;
    double squares = 0.0;
    for (int32_t i = 0; i < to; ++i)
        squares += (s[i] * gain - mean) * (s[i] * gain - mean);
    return {mean, to > 1 ? std::sqrt(squares / (to - 1)) : 0.0};
}

// 5 SD of the still stretch, but never less than a hundredth of the force itself: a window of a
// second or so can catch a slow sway at its flattest, and its SD then makes the sway a movement.
double limitOf(const MeanSd& weight, double floor)
{
    return std::max({kOnsetSds * weight.sd, kMinOnsetFraction * std::abs(weight.mean), floor});
}

} // namespace

int32_t excursionStart(const int32_t* s, double gain, int32_t i, double level, double tolerance)
{
    // Back while the force keeps approaching the level: a slow sway on the same side of it is
    // not part of the movement, and the force there is its own level, not the mean.
    const double side = s[i] * gain > level ? 1.0 : -1.0;
    while (i > 0) {
        const double before = (s[i - 1] * gain - level) * side;
        if (before <= tolerance || before >= (s[i] * gain - level) * side)
            break;
        --i;
    }
    return i;
}

namespace {

double medianOfFirstSecond(const int32_t* s, double gain, int32_t end)
{
    const int32_t longest = std::min(kQuietWindowMs, end);
    std::vector<double> first(static_cast<size_t>(longest));
    for (int32_t i = 0; i < longest; ++i)
        first[static_cast<size_t>(i)] = s[i] * gain;
    std::nth_element(first.begin(), first.begin() + longest / 2, first.end());
    return first[static_cast<size_t>(longest / 2)];
}

QuietStart quietFrom(const int32_t* s, double gain, int32_t searchEnd, double floor)
{
    QuietStart q;
    q.firstMove = searchEnd;
    if (searchEnd < 1)
        return q;
    // A coarse look first: a movement of a tenth of the median force of the first second ends
    // the window, so that neither a movement early in the recording nor a slow sway misleads the
    // spread that the limit is made from.
    const int32_t longest = std::min(kQuietWindowMs, searchEnd);
    const int32_t shortest = std::min(kMinWindow, longest);
    int32_t windowEnd = longest;
    const double median = medianOfFirstSecond(s, gain, searchEnd);
    const double coarse = std::max(kCoarseMovement * std::abs(median), floor);
    for (int32_t i = 0; i < longest; ++i)
        if (std::abs(s[i] * gain - median) > coarse) {
            windowEnd = std::max(excursionStart(s, gain, i, median, coarse / 2.0), shortest);
            break;
        }
    MeanSd weight;
    for (int pass = 0; pass < kPasses; ++pass) {
        weight = meanSd(s, gain, windowEnd);
        q.limit = limitOf(weight, floor);
        q.firstMove = searchEnd;
        for (int32_t i = 0; i < searchEnd; ++i)
            if (std::abs(s[i] * gain - weight.mean) > q.limit) {
                // Within half the limit counts as back at the level, so that a slow sway does
                // not pull the start of a movement back by hundreds of milliseconds.
                q.firstMove = excursionStart(s, gain, i, weight.mean, q.limit / 2.0);
                break;
            }
        const int32_t shorter = std::max(q.firstMove, shortest);
        if (shorter >= windowEnd)
            break;
        windowEnd = shorter;
    }
    // All of the quiet stretch counts: a longer window averages out more of the sway.
    if (q.firstMove > windowEnd) {
        weight = meanSd(s, gain, q.firstMove);
        q.limit = limitOf(weight, floor);
    }
    q.mean = weight.mean;
    q.sd = weight.sd;
    return q;
}

} // namespace

QuietStart findQuietStart(const int32_t* s, double gain, int32_t searchEnd, double floor,
                          bool afterSettling)
{
    int32_t begin = 0;
    if (afterSettling && searchEnd > 0) {
        // A recording that starts away from the level of its first second starts while the
        // person steps on: the still stretch begins once the force has reached that level.
        const double median = medianOfFirstSecond(s, gain, searchEnd);
        const double coarse = std::max(kCoarseMovement * std::abs(median), floor);
        if (std::abs(s[0] * gain - median) > coarse) {
            while (begin < searchEnd && std::abs(s[begin] * gain - median) > coarse)
                ++begin;
            begin = std::min(begin + kSettleMs, searchEnd);
        }
    }
    QuietStart q = quietFrom(s + begin, gain, searchEnd - begin, floor);
    q.begin = begin;
    q.firstMove += begin;
    return q;
}
