/*
 * Turns the results of a test into six printable lines by table lookup: the test kind picks a
 * table, and each of its rows pairs a printf format with the member of the results it prints.
 */
#include "core/render/result_texts.h"

#include <cstdio>

namespace {

struct Row
{
    const char* format; // nullptr: the row is empty
    // Each format takes exactly one double, because the loop passes one value; an empty row has
    // both pointers null.
    float PowerResults::*field;
};

constexpr Row kPowerRows[kResultRows] = {
    {"h (from impulse): %4.1f cm", &PowerResults::impulseHeight},
    {"P_max: %5.1f (W)", &PowerResults::powerMax},
    {"P_max/kg: %5.1f (W/kg)", &PowerResults::powerMaxPerKg},
    {"v_max: %5.1f (m/s)", &PowerResults::velocityMax},
    {"F_Gradient max: %5.1f (N/ms)", &PowerResults::gradientMax},
    {"F_Gradient mean: %5.1f (N/ms)", &PowerResults::gradientMean},
};

constexpr Row kForceRows[kResultRows] = {
    {nullptr, nullptr},
    {"F_max: %5.1f (N)", &PowerResults::forceMax},
    {"t_Fmax: %5.0f (ms)", &PowerResults::timeToForceMax},
    {"t_(1/2): %5.0f (ms)", &PowerResults::timeToHalfForce},
    {"F_Gradient max: %5.1f (N/ms)", &PowerResults::gradientMax},
    {"F_Gradient mean: %5.1f (N/ms)", &PowerResults::gradientMean},
};

} // namespace

std::array<std::string, kResultRows> resultRowTexts(const PowerResults& results, TestKind kind)
{
    const Row* rows = kind == TestKind::Power ? kPowerRows : kForceRows;
    std::array<std::string, kResultRows> texts;
    for (int32_t k = 0; k < kResultRows; ++k) {
        // Skipped before the member pointer is used, so the row keeps its empty string and the
        // later rows keep their index.
        if (rows[k].format == nullptr)
            continue;
        // The largest float in "%5.1f" is 41 characters: the buffer always holds the row.
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, rows[k].format,
                      static_cast<double>(results.*rows[k].field));
        texts[k] = buffer;
    }
    return texts;
}
