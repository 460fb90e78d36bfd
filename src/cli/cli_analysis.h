#pragma once

// What the series and results commands share: loading a file as the Open command of its kind
// does, and reading cursor intervals and the G interval as the curve view takes them.

#include "core/model/test_record.h"

#include <optional>
#include <string>

// Sets test.kind, then loads path as "Open Force" / "Open Power" does (a power file gets its
// whole-record series). False with message when the file is refused.
bool loadForAnalysis(const std::string& path, TestKind kind, TestRecord& test,
                     std::string& message);

// The G interval as the "Results" button reads its edit box: not a whole number gives 0, then
// clamped to 2 … 100.
int32_t gIntervalFrom(const std::string& text);

// Cursor positions XL and XR as whole numbers with 0 ≤ XL ≤ XR ≤ n. False with message otherwise.
bool cursorInterval(const std::string& left, const std::string& right, const TestRecord& test,
                    int32_t& xl, int32_t& xr, std::string& message);
