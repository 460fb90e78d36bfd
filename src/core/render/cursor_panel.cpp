/*
 * Fills a box of three rows: the cursor positions, then the Y1 texts in blue and, for a power
 * test, the Y2 texts in red. drawCursorPanel sets the cells and colours, and quantityRow computes
 * the four texts of a row from the samples between the cursors.
 */
#include "core/render/cursor_panel.h"

#include "core/analysis/kinematics.h"
#include "core/render/graph_axes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

using namespace graph_detail;

namespace {

// The two overloads tie the argument type to the conversion in fmt: double for %f, int32_t for %d.
std::string format(const char* fmt, double value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, fmt, value);
    return buffer;
}

std::string format(const char* fmt, int32_t value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, value);
    return buffer;
}

// The four texts of one quantity's row: value at XL, integral, average, value at XR.
// Velocity gets three decimals.
std::array<std::string, 4> quantityRow(const TestRecord& test, const CurveGraphInput& in,
                                       Quantity q, bool second)
{
    // The sum takes in both cursor samples, so cursors at 100 and 300 add 201 samples although
    // diff X shows 200. At a constant 1000 the sum is 201000, giving an integral of 201.00 and an
    // average of 1000.00.
    float sum = 0.0f;
    for (int64_t i = in.cursorLeft; i <= in.cursorRight; ++i)
        sum = static_cast<float>(static_cast<double>(sum) +
                                 quantityAt(test, static_cast<int32_t>(i), q));
    // XL ≤ XR in every state the handlers leave; a reversed pair averages over one sample.
    const int64_t count = std::max<int64_t>(int64_t{in.cursorRight} - in.cursorLeft + 1, 1);
    const bool v = q == Quantity::v;
    // Indexed by row, then by whether the quantity is v; the order of the four must match the
    // values passed below.
    const char* const formats[2][2][4] = {
        {{"Y1L: %7.2f", "int Y1: %7.2f", "avr Y1: %7.2f", "Y1R: %7.2f"},
         {"Y1L: %7.3f", "int Y1: %7.3f", "avr Y1: %7.3f", "Y1R: %7.3f"}},
        {{"Y2L: %7.2f", "int Y2: %7.2f", "avr Y2: %7.2f", "Y2R: %7.2f"},
         {"Y2L: %7.3f", "int Y2: %7.3f", "avr Y2: %7.3f", "Y2R: %7.3f"}},
    };
    const auto& f = formats[second ? 1 : 0][v ? 1 : 0];
    return {
        format(f[0], static_cast<double>(quantityAt(test, in.cursorLeft, q))),
        format(f[1], static_cast<double>(sum) / 1000.0),
        format(f[2], static_cast<double>(sum) / static_cast<double>(count)),
        format(f[3], static_cast<double>(quantityAt(test, in.cursorRight, q))),
    };
}

} // namespace

void drawCursorPanel(DrawSurface& s, const SurfaceRect& rect, const CurveGraphInput& in)
{
    const TestRecord& test = *in.test;
    const int32_t left = rect.left;
    const int32_t top = rect.top;
    const int32_t right = rect.right;
    // Integer division drops the remainder: a width of 403 gives 100, and the last column, which
    // ends at right, takes the 3 units left over.
    const int32_t q = (right - left) / 4;
    const int32_t r = (rect.bottom - top) / 3;
    const int32_t x1 = left + q;
    const int32_t x2 = left + 2 * q;
    const int32_t x3 = left + 3 * q;

    s.rectangle(rect);
    // Kept because the rows change the text colour, which is put back at the end for the caller.
    const Rgb entryText = s.textColor();

    s.setTextColor(kBlack);
    s.drawText(format("XL: %d", in.cursorLeft), {left, top, x1, top + r}, TextAlign::Center);
    s.drawText(format("diff X: %d", in.cursorRight - in.cursorLeft), {x1, top, x3, top + r},
               TextAlign::Center);
    s.drawText(format("XR: %d", in.cursorRight), {x3, top, right, top + r}, TextAlign::Center);

    const auto row = [&](Quantity quantity, bool second, int32_t rowTop) {
        const auto texts = quantityRow(test, in, validQuantity(quantity), second);
        const int32_t edges[5] = {left, x1, x2, x3, right};
        for (size_t k = 0; k < 4; ++k)
            s.drawText(texts[k], {edges[k], rowTop, edges[k + 1], rowTop + r}, TextAlign::Center);
    };
    s.setTextColor(kBlue);
    row(in.y1, false, top + r);
    if (test.kind == TestKind::Power) {
        s.setTextColor(kRed);
        row(in.y2, true, top + 2 * r);
    }
    s.setTextColor(entryText);
}
