#pragma once

// The data file of one test (".t42" force, ".v42" power; one layout). UI thread only, while no
// test runs. The caller shows the message of a failed result in a message box.

#include "acquisition/state.h"

#include <string>

struct FileResult
{
    bool ok = false;
    std::string message; // what the operator is shown when ok is false
};

// Writes the test in memory; replaces an existing file only once the new one is complete.
// Sets test.saved on success.
[[nodiscard]] FileResult SaveTestFile(const std::string& path, const SubjectInfo& subject,
                                      TestRecord& test);

// Reads a file into subject and test. test.kind must be set by the caller beforehand (0 force,
// 1 power). A refused file leaves subject and test exactly as they were.
[[nodiscard]] FileResult LoadTestFile(const std::string& path, SubjectInfo& subject,
                                      TestRecord& test);
