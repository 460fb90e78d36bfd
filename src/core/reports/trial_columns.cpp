#include "core/reports/trial_columns.h"

#include "core/datafiles/cp1252.h"
#include "core/reports/text_tables.h"

#include <ctime>

namespace {

std::string localText(int64_t time, const char* format)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return {};
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

std::string field(const std::string& text, char separator)
{
    return separator == ',' ? csvCell(utf8FromCp1252(text)) : tsvCell(text);
}

} // namespace

std::string withTrialColumns(const std::string& text, char separator, const TrialColumns& trial)
{
    const std::string sep(1, separator);
    const std::string head = "athlete" + sep + "date" + sep + "time" + sep + "test" + sep;
    const std::string row =
        field(trial.athlete, separator) + sep + localText(trial.startTime, "%Y-%m-%d") + sep +
        localText(trial.startTime, "%H:%M:%S") + sep + field(trial.test, separator) + sep;
    std::string out;
    out.reserve(text.size() + 40);
    size_t from = 0;
    bool first = true;
    while (from < text.size()) {
        size_t end = text.find("\r\n", from);
        const size_t next = end == std::string::npos ? text.size() : end + 2;
        if (end == std::string::npos)
            end = text.size();
        out += first ? head : row;
        out.append(text, from, next - from);
        first = false;
        from = next;
    }
    return out;
}
