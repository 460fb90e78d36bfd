/*
 * Turns a recorded test into rows of finished text in a ReportTable: averages over intervals,
 * extremes on both sides of the take-off, or two jump heights. Each report first calls setColumns,
 * since that drops existing rows and appendRow needs the columns, then fills cells through the row
 * index appendRow returns. Item counts come from sampleItems and repetitionItems, which clamp them
 * to the table sizes. The texts already hold their padding and units.
 */
#include "core/reports/report_lists.h"

#include "core/analysis/kinematics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The recorded items a report may read: never more than the tables hold, whatever the
// record's counts say.
int32_t sampleItems(const TestRecord& test)
{
    return std::clamp<int32_t>(test.sampleCount, 0, kMaxSamples);
}

int32_t repetitionItems(const TestRecord& test)
{
    return std::clamp<int32_t>(test.repetitions.count.load(), 0, kMaxRepetitions);
}

float force(const TestRecord& test, int32_t i)
{
    return quantityAt(test, i, Quantity::F);
}

// "%6d%6s"
std::string intWithUnit(float value, const char* unit)
{
    std::string text;
    // The number is cut, not rounded, and both parts are padded to six: 1234.9 with "(N)" gives "
    // 1234   (N)".
    appendInt(text, truncateToInt(value), 6);
    appendPadded(text, unit, 6);
    return text;
}

// "%*.*f%*s"
std::string fixedWithUnit(double value, int width, int precision, const char* unit,
                          const NumberStyle& style)
{
    std::string text;
    // One width serves both the number and its unit. "(N/kg)" fills all six places, so 25.31 gives
    // " 25.31(N/kg)" with no gap before the unit.
    appendFixed(text, value, width, precision, style);
    appendPadded(text, unit, width);
    return text;
}

std::string padded(std::string_view text, int width)
{
    std::string out;
    appendPadded(out, text, width);
    return out;
}

} // namespace

void fillIntervalReport(ReportTable& report, const TestRecord& test, int32_t interval,
                        bool repetitions, const NumberStyle& style)
{
    const bool power = !repetitions && test.kind == TestKind::Power;
    report.setColumns(repetitions ? RepetitionColumns
                                  : (power ? PowerDigitalColumns : ForceDigitalColumns));
    // The number of quantities summed per sample: a power test has five, a force test only the
    // first.
    const int32_t values = repetitions ? 2 : (power ? 5 : 1);
    const int32_t items = repetitions ? repetitionItems(test) : sampleItems(test);
    // An interval of 0 would divide by zero in the next line and keep the loop below from
    // advancing.
    interval = std::max<int32_t>(interval, 1);
    // This has to follow setColumns, because the space reserved depends on the column count. The
    // extra row is for a short last interval: 25 items by 10 give 25 / 10 + 1 = 3 rows.
    report.reserveRows(items / interval + 1);

    std::string label;
    std::string cell;
    for (int32_t start = 0; start < items;) {
        // The rest is compared before adding, so a huge interval can't overflow start + interval.
        // With 25 items by 10 the last row covers only items 20 to 24.
        const int32_t end = start + std::min(interval, items - start);
        std::array<float, 5> sum{};
        for (int32_t i = start; i < end; ++i) {
            if (repetitions) {
                sum[0] += static_cast<float>(test.repetitions.peak[static_cast<size_t>(i)].load());
                sum[1] += static_cast<float>(test.repetitions.mean[static_cast<size_t>(i)].load());
            } else {
                // The loop number is cast straight to Quantity, and mean[q] later goes to column q
                // + 1. The order of the enum's first five values, the columns of
                // PowerDigitalColumns and the formats below must therefore stay in step.
                for (int32_t q = 0; q < values; ++q)
                    sum[static_cast<size_t>(q)] += quantityAt(test, i, static_cast<Quantity>(q));
            }
        }

        // The label counts from 1 and includes both ends: start 0 and end 10 are shown as 1 - 10.
        label.clear();
        appendInt(label, start + 1, 8);
        label += " -";
        appendInt(label, end, 8);
        const int32_t row = report.appendRow(label);

        std::array<float, 5> mean{};
        // The real size of this interval, at least 1, so a short last row is averaged over its own
        // items and not over the full interval.
        const auto count = static_cast<float>(end - start);
        for (size_t q = 0; q < mean.size(); ++q)
            mean[q] = sum[q] / count;

        cell.clear();
        // Whole-number columns drop the fraction: a mean of 812.9 is shown as 812.
        appendInt(cell, truncateToInt(mean[0]), 6);
        report.setCell(row, 1, cell);
        if (repetitions) {
            cell.clear();
            appendInt(cell, truncateToInt(mean[1]), 6);
            report.setCell(row, 2, cell);
        } else if (power) {
            cell.clear();
            appendFixed(cell, mean[1], 6, 2, style);
            report.setCell(row, 2, cell);
            cell.clear();
            appendFixed(cell, mean[2], 6, 4, style);
            report.setCell(row, 3, cell);
            cell.clear();
            appendFixed(cell, mean[3], 6, 2, style);
            report.setCell(row, 4, cell);
            cell.clear();
            appendInt(cell, truncateToInt(mean[4]), 6);
            report.setCell(row, 5, cell);
        }
        start = end;
    }
}

void fillSummaryReport(ReportTable& report, const TestRecord& test, const NumberStyle& style)
{
    report.setColumns(SummaryColumns);
    const int32_t n = sampleItems(test);
    // The take-off phase runs to the take-off index inclusive, which may be index n itself;
    // an index left over from another recording stops at the end of this one.
    const int32_t takeoff = std::min(test.series.peakVelocityIndex, n);
    const double mass = test.bodyMass;

    // Extremes start at 0, so a phase without a value on the expected side shows 0. Before the
    // take-off the largest force, velocity and power are kept, but the lowest height, because that
    // is the dip.
    float upForce = 0, upVelocity = 0, upPower = 0, upHeight = 0;
    for (int32_t i = 0; i <= takeoff; ++i) {
        const float f = quantityAt(test, i, Quantity::F);
        if (f > upForce)
            upForce = f;
        const float v = quantityAt(test, i, Quantity::v);
        if (v > upVelocity)
            upVelocity = v;
        const float p = quantityAt(test, i, Quantity::P);
        if (p > upPower)
            upPower = p;
        const float h = quantityAt(test, i, Quantity::h);
        if (h < upHeight)
            upHeight = h;
    }
    // After the take-off the signs turn round: velocity and power keep their most negative values
    // and height its largest, while force still keeps its peak.
    float downForce = 0, downVelocity = 0, downPower = 0, downHeight = 0;
    // A take-off index below 0 leaves the first loop without a pass, and the max makes this one
    // start at sample 0, so all samples count as after the take-off.
    for (int32_t i = std::max(takeoff + 1, 0); i < n; ++i) {
        const float f = quantityAt(test, i, Quantity::F);
        if (f > downForce)
            downForce = f;
        const float v = quantityAt(test, i, Quantity::v);
        if (v < downVelocity)
            downVelocity = v;
        const float p = quantityAt(test, i, Quantity::P);
        if (p < downPower)
            downPower = p;
        const float h = quantityAt(test, i, Quantity::h);
        if (h > downHeight)
            downHeight = h;
    }

    // Columns 1 and 2 hold the values before the take-off, columns 4 and 5 those after it. Column
    // 3 is never set and stays empty between them. The five-letter label gets one leading space.
    int32_t row = report.appendRow(padded("Fmax:", 6));
    report.setCell(row, 1, intWithUnit(upForce, "(N)"));
    report.setCell(row, 2, fixedWithUnit(upForce / mass, 6, 2, "(N/kg)", style));
    report.setCell(row, 4, intWithUnit(downForce, "(N)"));
    report.setCell(row, 5, fixedWithUnit(downForce / mass, 6, 2, "(N/kg)", style));

    row = report.appendRow(padded("Pmax:", 6));
    report.setCell(row, 1, intWithUnit(upPower, "(W)"));
    report.setCell(row, 2, fixedWithUnit(upPower / mass, 6, 2, "(W/kg)", style));
    report.setCell(row, 4, intWithUnit(downPower, "(W)"));
    report.setCell(row, 5, fixedWithUnit(downPower / mass, 6, 2, "(W/kg)", style));

    // Velocity has no value per kilogram, so columns 2 and 5 stay empty in this row.
    row = report.appendRow(padded("vmax:", 6));
    report.setCell(row, 1, fixedWithUnit(upVelocity, 6, 2, "(m/s)", style));
    report.setCell(row, 4, fixedWithUnit(downVelocity, 6, 2, "(m/s)", style));

    report.appendRow(" ");

    // Both labels of this part have 38 characters, more than the width of 36, so they are written
    // whole and without padding.
    row = report.appendRow(padded("Center of gravity dip before take off:", 36));
    report.setCell(row, 1, fixedWithUnit(upHeight, 5, 1, "(cm)", style));
    row = report.appendRow(padded("Center of gravity lift after take off:", 36));
    report.setCell(row, 1, fixedWithUnit(downHeight, 5, 1, "(cm)", style));
}

void fillHCalculReport(ReportTable& report, const TestRecord& test, const AppSettings& settings,
                       const NumberStyle& style)
{
    report.setColumns(HCalculColumns);
    const int32_t n = sampleItems(test);
    const float mass = test.bodyMass;
    const double g = kGravity;
    const auto flightThreshold = static_cast<float>(settings.takeoffThreshold);

    // Unloading start: the first of more than ten consecutive samples below 95 % of the body
    // weight.
    const auto unloaded = static_cast<float>(0.95f * static_cast<double>(mass) * g);
    // Stays 0 when no such run exists, and the take-off is then searched from the first sample.
    int32_t unloadingStart = 0;
    for (int32_t i = 0, below = 0; i < n; ++i) {
        below = force(test, i) < unloaded ? below + 1 : 0;
        // The count reaches 11 ten samples after the run began: with samples 200 to 210 below the
        // limit, i is 210 and the start is 200. One sample at or above the limit sets the count
        // back to 0.
        if (below > 10) {
            unloadingStart = i - 10;
            break;
        }
    }

    // Searching from the unloading start passes over an earlier low spell of ten samples or fewer,
    // which would otherwise be taken for the take-off.
    int32_t takeoff = -1;
    for (int32_t i = unloadingStart; i < n; ++i) {
        if (force(test, i) <= flightThreshold) {
            takeoff = i;
            break;
        }
    }
    // A sample exactly at the threshold counts as in the air, here and in the take-off search, so
    // the two conditions leave no value undecided. It stays -1 when the recording ends in flight.
    int32_t landing = -1;
    if (takeoff >= 0) {
        for (int32_t i = takeoff + 1; i < n; ++i) {
            if (force(test, i) > flightThreshold) {
                landing = i;
                break;
            }
        }
    }

    // A height comes with its unit; a row without one only says why.
    std::string impulseText;
    bool impulseKnown = false;
    if (takeoff < 0) {
        impulseText = kNoTakeoffText;
    } else {
        // A window that reaches back before the recording is cut to begin at sample 1: take-off
        // 300 with a window of 500 gives 299 samples.
        int32_t windowStart = takeoff - settings.takeoffWindow;
        if (windowStart < 0)
            windowStart = 1;
        const int32_t count = takeoff - windowStart;
        // Written as a negated comparison so that a NaN is caught too; isfinite adds infinity. It
        // comes before the count test, so a missing mass is the reason shown when both apply.
        if (!(mass > 0) || !std::isfinite(mass)) {
            impulseText = kNoBodyMassText;
        } else if (count <= 0) {
            // Take-off at sample 0 or 1: nothing of the push-off was recorded.
            impulseText = kNoPushOffText;
        } else {
            float sum = 0;
            for (int32_t i = windowStart; i < takeoff; ++i)
                sum += force(test, i);
            // Mean force less body weight, divided by mass, is the mean acceleration; dividing by
            // 1000 takes the samples as one millisecond apart. With 8.5 m/s² over 300 samples the
            // velocity is 2.55 m/s.
            const auto takeoffVelocity = static_cast<float>(
                count * ((static_cast<double>(sum) / count - mass * g) / mass) / 1000);
            // The height is v² / 2g, with 19.62 as twice 9.81: 2.55 m/s gives 0.331 m, written
            // below in centimetres as 33.1.
            const auto height = static_cast<float>(static_cast<double>(takeoffVelocity) *
                                                   takeoffVelocity / static_cast<double>(19.62f));
            appendFixed(impulseText, static_cast<double>(height) * 100, 6, 1, style);
            impulseKnown = true;
        }
    }

    std::string flightText;
    bool flightKnown = false;
    if (takeoff < 0) {
        flightText = kNoTakeoffText;
    } else if (landing < 0) {
        flightText = kNoLandingText;
    } else {
        // The flight time in samples, held as a double so that its square can't overflow an
        // integer. The formula is g·t² / 8 with 9.81 / 8 = 1.22625, and dividing by 10000 turns
        // squared milliseconds straight into centimetres: 500 samples give 30.7.
        const double flight = landing - takeoff;
        const auto height =
            static_cast<float>(flight * static_cast<double>(1.22625f) * flight / 10000);
        appendFixed(flightText, height, 6, 1, style);
        flightKnown = true;
    }

    int32_t row = report.appendRow(padded("h - TAKE OFF IMPULSE:", 6));
    report.setCell(row, 1, impulseText);
    report.setCell(row, 2, impulseKnown ? padded("cm", 3) : std::string());
    report.appendRow("");
    row = report.appendRow(padded("h - FLIGHT TIME:", 6));
    report.setCell(row, 1, flightText);
    report.setCell(row, 2, flightKnown ? padded("cm", 3) : std::string());
}
