// Every input of the fuzz corpora, and every input that ever found a fault, run through the
// fuzz harnesses: the sanitizer builds turn any fault they bring back into a failure.

#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gathers the files of both input folders of one harness, looking only at the top level of each.
// The result is empty when neither folder exists, and the caller treats that as a failure.
std::vector<fs::path> inputsOf(const std::string& harness)
{
    std::vector<fs::path> inputs;
    const fs::path root = fs::path(TENSA42_SOURCE_DIR) / "fuzz";
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path folder = root / kind / harness;
        // directory_iterator throws on a missing folder, and a harness may have only one of the
        // two.
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes each run replay the inputs in the same order.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class FuzzReplay : public ::testing::TestWithParam<FuzzHarness>
{
};

TEST_P(FuzzReplay, EveryKeptInputRunsCleanly)
{
    const FuzzHarness h = GetParam();
    const std::vector<fs::path> inputs = inputsOf(h.name);
    // Without this check a misnamed folder would let the test pass with nothing replayed.
    ASSERT_FALSE(inputs.empty()) << "no corpus for " << h.name;
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        // The length comes from the file, so zero bytes inside an input are kept.
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        SCOPED_TRACE(input.string());
        h.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay, ::testing::ValuesIn(kFuzzHarnesses),
                         [](const ::testing::TestParamInfo<FuzzHarness>& info) {
                             // Builds the test name suffix by dropping underscores and
                             // capitalising the letter after each: "ab_cd" becomes "AbCd". Two
                             // harness names that differ only in underscores would collide, and
                             // gtest demands unique names.
                             std::string name;
                             bool upper = true;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 if (*c == '_') {
                                     upper = true;
                                 } else {
                                     name += upper ? static_cast<char>(std::toupper(*c)) : *c;
                                     upper = false;
                                 }
                             }
                             return name;
                         });

} // namespace
