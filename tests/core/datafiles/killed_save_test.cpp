// A save killed at a random moment: a child process saves large tests over one file in a loop
// and is killed with SIGKILL; the file is then always one whole earlier save, never a part.

#include "core/datafiles/data_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int32_t kSamples = 60000;

// Save number g: its number is in the body mass and in every sample.
std::unique_ptr<TestRecord> generation(int32_t g)
{
    auto t = std::make_unique<TestRecord>();
    t->kind = TestKind::Force;
    t->sampleCount = kSamples;
    for (int32_t i = 0; i <= kSamples; ++i)
        t->samples[static_cast<size_t>(i)] = (i * 7 + g) % 4096;
    t->bodyMass = static_cast<float>(g);
    t->calibration = {103.0f, 1.25f};
    return t;
}

// The generation the file holds, or -1 when it is not one whole save.
int32_t generationIn(const std::string& path)
{
    SubjectInfo subject;
    auto t = std::make_unique<TestRecord>();
    if (!loadTestFile(path, TestKind::Force, subject, *t).ok)
        return -1;
    const auto g = static_cast<int32_t>(t->bodyMass);
    if (t->sampleCount != kSamples || subject.name != "Killed " + std::to_string(g))
        return -1;
    for (int32_t i = 0; i < kSamples; ++i)
        if (t->samples[static_cast<size_t>(i)] != (i * 7 + g) % 4096)
            return -1;
    return g;
}

// In the child: saves generations first, first + 1, ... until killed, telling the parent
// through fd after each one.
[[noreturn]] void saveForever(const std::string& path, int32_t first, int fd)
{
    for (int32_t g = first;; ++g) {
        auto t = generation(g);
        SubjectInfo subject;
        subject.name = "Killed " + std::to_string(g);
        if (!saveTestFile(path, subject, *t).ok)
            _exit(2);
        const char done = 1;
        if (::write(fd, &done, 1) != 1)
            _exit(3);
    }
}

} // namespace

TEST(KilledSave, TheFileIsAlwaysAWholeEarlierSave)
{
    TempDir dir;
    const std::string path = dir.file("killed.t42");
    {
        auto t = generation(0);
        SubjectInfo subject;
        subject.name = "Killed 0";
        ASSERT_TRUE(saveTestFile(path, subject, *t).ok);
    }
    ASSERT_EQ(generationIn(path), 0);

    std::mt19937 rng(42);
    std::set<int32_t> seen{0};
    int32_t last = 0;
    for (int kill = 0; kill < 30; ++kill) {
        SCOPED_TRACE(kill);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const int32_t first = (kill + 1) * 1000;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            saveForever(path, first, fds[1]);
        }
        ::close(fds[1]);
        // Once the child is saving, let it run a random while (most of it inside a save).
        char done = 0;
        const bool saving = ::read(fds[0], &done, 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(fds[0]);
        ASSERT_TRUE(saving) << "the child's first save failed";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        const int32_t g = generationIn(path);
        ASSERT_GE(g, first) << "not a whole save of this child";
        EXPECT_GT(g, last);
        last = g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 31u);

    // What a killed save left beside the file does not stop the next one.
    auto t = generation(7);
    SubjectInfo subject;
    subject.name = "Killed 7";
    ASSERT_TRUE(saveTestFile(path, subject, *t).ok);
    EXPECT_EQ(generationIn(path), 7);
}
