// The layer check on a copy of the source tree with an include planted in one file: it fails on
// the include that breaks a rule, naming the file and line, and passes the ones the rules allow.

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct ScriptRun
{
    int status = -1;
    std::string out;
};

class CheckLayers : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        tree_ = new TempDir("tensa42-layers");
        namespace fs = std::filesystem;
        const fs::path source = TENSA42_SOURCE_DIR;
        fs::create_directories(tree_->path() / "scripts");
        fs::copy(source / "scripts" / "check-layers.sh", tree_->path() / "scripts");
        fs::copy(source / "src", tree_->path() / "src", fs::copy_options::recursive);
    }
    static void TearDownTestSuite()
    {
        delete tree_;
        tree_ = nullptr;
    }

    // The check with line appended to the copy's file (a path below src/), which is then put
    // back as it was.
    static ScriptRun runWith(const std::string& file, const std::string& line)
    {
        const std::string path = (tree_->path() / "src" / file).string();
        const std::string original = readFileBytes(path);
        if (!line.empty())
            writeFileBytes(path, original + line + "\n");
        ScriptRun r;
        const std::string command =
            "bash '" + (tree_->path() / "scripts" / "check-layers.sh").string() + "' 2>&1";
        if (std::FILE* p = ::popen(command.c_str(), "r")) {
            std::array<char, 4096> buffer;
            size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
                r.out.append(buffer.data(), n);
            const int status = ::pclose(p);
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        writeFileBytes(path, original);
        return r;
    }

    static TempDir* tree_;
};

TempDir* CheckLayers::tree_ = nullptr;

TEST_F(CheckLayers, TheTreeAsItIsPasses)
{
    const ScriptRun r = runWith("core/render/curve_graph.cpp", "");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "layers: ok\n");
}

TEST_F(CheckLayers, TheDrawingIncludesNoAnalysisThatRuns)
{
    struct Case
    {
        const char* file;
        const char* include;
        bool allowed;
    };
    const Case cases[] = {
        // The analyses themselves, and the report that runs one.
        {"core/render/curve_graph.cpp", "core/analysis/jump_analysis.h", false},
        {"core/render/overlay_graph.cpp", "core/analysis/force_analysis.h", false},
        {"core/render/curve_graph.h", "core/analysis/test_analysis.h", false},
        {"core/render/printed_page.cpp", "core/analysis/isometric_analysis.h", false},
        {"core/render/view_state.h", "core/analysis/reactive_analysis.h", false},
        {"core/render/online_drawing.cpp", "core/analysis/jump_phases.h", false},
        {"core/render/cursor_panel.cpp", "core/analysis/quiet_standing.h", false},
        {"core/render/trend_plot.cpp", "core/reports/analysis_report.h", false},
        // What the drawing takes as data, the kinematics the classic graphs show, and the
        // other reports.
        {"core/render/bar_graph.cpp", "core/analysis/kinematics.h", true},
        {"core/render/bar_graph.cpp", "core/analysis/phase_mark.h", true},
        {"core/render/trend_plot.cpp", "core/reports/athlete_history.h", true},
        // Below the drawing, the analyses are free to use each other.
        {"core/reports/analysis_report.cpp", "core/analysis/jump_analysis.h", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
        const ScriptRun r = runWith(c.file, std::string("#include \"") + c.include + "\"");
        const std::string original = readFileBytes((tree_->path() / "src" / c.file).string());
        const auto plantedLine = std::count(original.begin(), original.end(), '\n') + 1;
        if (c.allowed) {
            EXPECT_EQ(r.status, 0) << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.out;
        // The one offending line, where it was planted: the file's last line.
        EXPECT_EQ(r.out, std::string(c.file) + ":" + std::to_string(plantedLine) +
                             ": the drawing runs no analysis, it takes the phases as data: " +
                             c.include + "\n");
    }
}

} // namespace
