/*
 * Turns command-line text into checked input for the analysis commands. Failures come back as
 * false with a message for the caller to print, except for the G interval, which is forced into
 * range instead.
 */
#include "cli/cli_analysis.h"

#include "cli/cli_util.h"
#include "core/datafiles/data_file.h"

#include <algorithm>

bool loadForAnalysis(const std::string& path, TestKind kind, TestRecord& test, std::string& message)
{
    // The loader needs somewhere to put the subject; analysis drops it.
    SubjectInfo subject;
    const FileResult loaded = loadTestFile(path, kind, subject, test);
    if (!loaded.ok)
        message = fileMessage(loaded.message, path, loaded.error);
    return loaded.ok;
}

int32_t gIntervalFrom(const std::string& text)
{
    // "abc" becomes 0 and then 2; "250" becomes 100.
    return std::clamp(parseInt(text).value_or(0), 2, 100);
}

bool cursorInterval(const std::string& left, const std::string& right, const TestRecord& test,
                    int32_t& xl, int32_t& xr, std::string& message)
{
    const auto l = parseInt(left);
    const auto r = parseInt(right);
    if (!l || !r) {
        message = "cursor positions must be whole numbers, not '" + left + "' and '" + right + "'";
        return false;
    }
    const int32_t n = test.sampleCount;
    // XR may equal n: with 5000 samples, 0 and 5000 pass and 5001 is refused. On refusal xl and xr
    // keep their values.
    if (*l < 0 || *l > *r || *r > n) {
        message = "cursors " + left + " and " + right +
                  " must satisfy 0 <= XL <= XR <= " + std::to_string(n) +
                  " (the last sample index of the file)";
        return false;
    }
    xl = *l;
    xr = *r;
    return true;
}
