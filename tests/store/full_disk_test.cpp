// A sidecar file is written as the data files are: on a full disk the command says so and exits
// with 1, the sidecar there before is left whole, and the next sync writes what the database
// decided meanwhile. The recordings live on a small file system of the test's own.

#include "cli/run_cli.h"
#include "store/recording_sidecar.h"
#include "store_fixtures.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

namespace fs = std::filesystem;

// A tmpfs of a few hundred kB mounted on a folder for the test's life.
class SmallFileSystem
{
  public:
    explicit SmallFileSystem(const std::string& folder) : folder_(folder)
    {
        fs::create_directories(folder);
        if (::mount("tensa42-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=512k,mode=0700") == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Takes every byte that is left.
    void fill() const
    {
        std::FILE* f = std::fopen((folder_ + "/filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
               std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    void empty() const { fs::remove(folder_ + "/filler"); }

  private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

TEST(FullDisk, ASidecarIsWrittenWholeOrNotAtAllAndTheFailureIsSaid)
{
    TempDir work("tensa42-full");
    const std::string home = work.file("home");
    const std::string data = home + "/DATA";
    fs::create_directories(home);
    const SmallFileSystem disk(data);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (" << disk.why()
                     << "); the test needs the right to mount a tmpfs";
    SimulatedTest sim = simulatedJump(0.3, 70.0, 81);
    saveSimulated(data + "/jump.v42", subjectNamed("Ida Falk", Sex::Female), sim,
                  SquadFolder::kFirstDay);
    auto db = [&](const std::string& arguments) {
        return runCli("db " + arguments + " --home " + shellQuoted(home));
    };
    ASSERT_EQ(db("sync").status, 0);
    const CliOutput squat = db("set-test 1 sj");
    ASSERT_EQ(squat.status, 0) << squat.out;
    const QString dataFile = QString::fromStdString(data + "/jump.v42");
    const QString hash =
        contentHashOf(QByteArray::fromStdString(readFileBytes(data + "/jump.v42")));
    const std::string kept = readFileBytes(data + "/jump.v42.json");
    ASSERT_EQ(readRecordingSidecar(dataFile, hash)->testType, TestType::Squat);

    disk.fill();
    struct Case
    {
        const char* arguments;
        const char* decision;
    };
    const Case decisions[] = {
        {"set-test 1 cmj", "trial 1: cmj"},
        {"exclude 1 --reason 'stepped off'", ""},
    };
    for (const Case& c : decisions) {
        const CliOutput r = db(c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments << "\n" << r.out;
        EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.decision), std::string::npos) << r.out;
        EXPECT_EQ(readFileBytes(data + "/jump.v42.json"), kept) << "the old sidecar is whole";
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(data))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "jump.v42", "jump.v42.json"}))
        << "no half-written file is left";

    // With room again, the next sync writes what the database decided.
    disk.empty();
    const CliOutput synced = db("sync");
    EXPECT_EQ(synced.status, 0) << synced.out;
    const auto now = readRecordingSidecar(dataFile, hash);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->testType, TestType::Countermovement);
    EXPECT_EQ(now->excluded, true);
    EXPECT_EQ(now->excludeReason, QStringLiteral("stepped off"));
}

} // namespace
