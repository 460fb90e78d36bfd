#include "core/reports/start_time_text.h"

#include <ctime>

namespace {

std::string format(int32_t startTime, const char* pattern)
{
    const std::time_t t = static_cast<std::time_t>(static_cast<int64_t>(startTime));
    std::tm local{};
    tzset(); // follow the current TZ, as localtime() would
    if (localtime_r(&t, &local) == nullptr)
        return {};
    char text[128];
    const size_t size = std::strftime(text, sizeof text, pattern, &local);
    return std::string(text, size);
}

} // namespace

std::string startDateText(int32_t startTime)
{
    return format(startTime, "%d.%m.%Y");
}

std::string startTimeText(int32_t startTime)
{
    return format(startTime, "%H:%M:%S");
}
