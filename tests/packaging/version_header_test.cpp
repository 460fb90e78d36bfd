// core/version.h follows the checkout at every build, and is left alone when nothing changed.

#include "../cli/run_cli.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(VersionHeader, FollowsTheCommitAndIsRewrittenOnlyWhenItChanges)
{
    TempDir tmp;
    const std::string repo = tmp.file("repo");
    const std::string header = tmp.file("version.h");
    std::filesystem::create_directory(repo);
    std::ofstream(repo + "/version.h.in")
        << "V=@PROJECT_VERSION@ C=@TENSA42_COMMIT@ A=@TENSA42_ANALYSIS_VERSION@\n";
    const std::string git = "git -C '" + repo + "' -c user.name=t -c user.email=t@t ";
    const std::string script = "'" TENSA42_CMAKE_COMMAND "' -DSOURCE_DIR='" + repo + "' -DINPUT='" +
                               repo + "/version.h.in' -DOUTPUT='" + header +
                               "' -DPROJECT_VERSION=2.5 -DTENSA42_ANALYSIS_VERSION=7 -P '" +
                               TENSA42_SOURCE_DIR + "/packaging/version.cmake'";
    const auto head = [&] {
        return runShell(git + "rev-parse --short=12 HEAD", false).out.substr(0, 12);
    };

    // Outside a checkout: no commit.
    ASSERT_EQ(runShell(script).status, 0);
    EXPECT_EQ(readFileBytes(header), "V=2.5 C= A=7\n");

    ASSERT_EQ(runShell(git + "init -q && " + git + "commit -q --allow-empty -m one").status, 0);
    ASSERT_EQ(runShell(script).status, 0);
    const std::string first = head();
    EXPECT_EQ(readFileBytes(header), "V=2.5 C=" + first + " A=7\n");

    // Unchanged: the file keeps its time, so nothing that includes it is compiled again.
    const auto written = std::filesystem::last_write_time(header);
    std::filesystem::last_write_time(header, written - std::chrono::hours(1));
    const auto backdated = std::filesystem::last_write_time(header);
    ASSERT_EQ(runShell(script).status, 0);
    EXPECT_EQ(std::filesystem::last_write_time(header), backdated);

    // A new commit reaches the header at the next build, without configuring again.
    ASSERT_EQ(runShell(git + "commit -q --allow-empty -m two").status, 0);
    ASSERT_NE(head(), first);
    ASSERT_EQ(runShell(script).status, 0);
    EXPECT_EQ(readFileBytes(header), "V=2.5 C=" + head() + " A=7\n");
}

} // namespace
