#pragma once

// A value axis of round steps for the history drawings (trend, overlay).

struct RoundAxis
{
    double min = 0.0;
    double max = 1.0;
    double step = 0.1;
};

// A round step (1, 2 or 5 times a power of ten) and the range it covers, with every value
// inside. A single value or equal values get a range around them.
RoundAxis roundAxis(double lowest, double highest);
