#pragma once

// The date and time of a test as the reports show them: TestRecord::startTime (seconds since
// 1970, a signed 32-bit value widened to 64 bits) in local time, "%d.%m.%Y" and "%H:%M:%S".
// An empty text when the conversion or the formatting fails.

#include <cstdint>
#include <string>

std::string startDateText(int32_t startTime);
std::string startTimeText(int32_t startTime);
