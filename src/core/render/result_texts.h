#pragma once

// The six result rows the curve graph prints beside the curves (below them on paper), shared by
// the graph and the command-line tool so both print the same texts.

#include "core/model/test_record.h"

#include <array>
#include <string>

inline constexpr int32_t kResultRows = 6;

// Rows 1 … 6 (index 0 … 5) for a test kind ; row 1 of a force test is empty.
// Numbers carry the decimal separator of the current numeric locale; a non-finite value (a mass
// of 0) prints as the C library writes it.
std::array<std::string, kResultRows> resultRowTexts(const PowerResults& results, TestKind kind);
