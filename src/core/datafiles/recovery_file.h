#pragma once

// A recording that cannot go where it was meant to (an unwritable folder, a program ended by a
// signal) is kept under a new name instead of being lost. UI thread only, while no test runs.

#include "core/model/subject.h"
#include "core/model/test_record.h"

#include <filesystem>
#include <string>
#include <vector>

// Saves the test as STEM-recovered-YYYYMMDD-HHMMSS[-N]EXTENSION in the first folder that takes
// it, never over an existing file. The path written, or empty when no folder takes it.
[[nodiscard]] std::string saveRecoveryFile(const std::vector<std::filesystem::path>& folders,
                                           const std::string& stem, const std::string& extension,
                                           const SubjectInfo& subject, TestRecord& test);
