#include "core/datafiles/recovery_file.h"

#include "core/datafiles/data_file.h"

#include <ctime>

std::string saveRecoveryFile(const std::vector<std::filesystem::path>& folders,
                             const std::string& stem, const std::string& extension,
                             const SubjectInfo& subject, TestRecord& test)
{
    namespace fs = std::filesystem;
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = stem + "-recovered-" + stamp;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (int n = 1; n <= 100; ++n) {
            const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
            const fs::path candidate = folder / (name + suffix + extension);
            if (fs::exists(candidate, ec) || ec)
                continue;
            if (saveTestFile(candidate.string(), subject, test).ok)
                return candidate.string();
            break;
        }
    }
    return {};
}
