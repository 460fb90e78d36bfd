#pragma once

// The data file of one test (".t42" force, ".v42" power; one layout). UI thread only, while no
// test runs. The caller shows the message of a failed result in a message box.

#include "core/model/subject.h"
#include "core/model/test_record.h"

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes a data file holds: every sample cell and repetition, with room for its texts.
// A larger file is no recording, and readers from outside take no more than this.
inline constexpr size_t kMaxDataFileBytes =
    4 * static_cast<size_t>(kSampleCells) + 8 * static_cast<size_t>(kMaxRepetitions) + 128 * 1024;

struct FileResult
{
    bool ok = false;
    std::string message;    // what the operator is shown when ok is false
    int error = 0;          // the system's errno when a file could not be opened or written
    size_t used = 0;        // a load: the bytes the record took (a longer file has bytes after it)
    bool truncated = false; // a load: the file ends before its last field
};

// Writes the test in memory; replaces an existing file only once the new one is complete.
// Sets test.saved on success.
[[nodiscard]] FileResult saveTestFile(const std::string& path, const SubjectInfo& subject,
                                      TestRecord& test);

// Reads a file into subject and test as Open Force or Open Power does: on success the test
// takes the given kind, is present and saved, and a power test gets its whole-record series.
// A refused file leaves subject and test, kind included, exactly as they were.
[[nodiscard]] FileResult loadTestFile(const std::string& path, TestKind kind, SubjectInfo& subject,
                                      TestRecord& test);

// loadTestFile on the bytes of a file already read; path only names the file in messages.
[[nodiscard]] FileResult loadTestBytes(std::string_view bytes, const std::string& path,
                                       TestKind kind, SubjectInfo& subject, TestRecord& test);

// True when bytes begin as the program's data files do (their format's name), whatever the
// file is called.
[[nodiscard]] bool startsAsDataFile(std::string_view bytes);
