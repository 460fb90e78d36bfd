#include "core/sim/plate_simulator.h"

#include "core/acquisition/serial_line.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kBaud = 23040;
// Readings written per wake-up at most; after a longer stall the stream skips ahead, as a
// plate does not wait for anyone.
constexpr int64_t kMaxBacklog = 200;

} // namespace

PlateSimulator::PlateSimulator(SimulatorOptions options)
    : options_(std::move(options)), model_(options_.electronics, options_.seed)
{
    model_.setCorruptRate(options_.corruptRate);
}

PlateSimulator::~PlateSimulator()
{
    stop();
}

bool PlateSimulator::start(std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error != nullptr)
            *error = what + ": " + std::strerror(errno);
        closeTerminal();
        return false;
    };
    if (running())
        return true;
    stop(); // an unplugged plate's finished thread and old port
    {
        std::lock_guard lock(mutex_);
        model_.replug();
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0)
        return fail("cannot create a pseudo-terminal");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail("cannot unlock the pseudo-terminal");
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0)
        return fail("cannot name the pseudo-terminal");
    devicePath_ = name;
    // Raw from the start, so that nothing echoes or waits for a line end before a reader has
    // set the port up.
    if (!setRawLine(master_, kBaud))
        return fail("cannot set the pseudo-terminal up");

    if (!options_.linkPath.empty()) {
        struct stat st
        {
        };
        // Replace an old link of ours, never a file.
        if (lstat(options_.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(options_.linkPath.c_str());
        if (symlink(devicePath_.c_str(), options_.linkPath.c_str()) != 0)
            return fail("cannot create the link " + options_.linkPath);
    }

    stop_.store(false);
    ended_.store(false);
    thread_ = std::thread([this] { run(); });
    return true;
}

void PlateSimulator::stop()
{
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
    closeTerminal();
}

void PlateSimulator::closeTerminal()
{
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (!options_.linkPath.empty()) {
        struct stat st
        {
        };
        if (lstat(options_.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(options_.linkPath.c_str());
    }
}

void PlateSimulator::replace(const Activity& activity)
{
    std::lock_guard lock(mutex_);
    model_.replace(activity);
}

void PlateSimulator::enqueue(const Activity& activity)
{
    std::lock_guard lock(mutex_);
    model_.enqueue(activity);
}

bool PlateSimulator::finished() const
{
    std::lock_guard lock(mutex_);
    return model_.finished();
}

void PlateSimulator::setJumpListener(std::function<void(const JumpTruth&)> listener)
{
    std::lock_guard lock(mutex_);
    model_.setJumpListener(std::move(listener));
}

void PlateSimulator::run()
{
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    int64_t written = 0;
    std::vector<uint8_t> bytes;
    uint8_t discard[256];
    bool unplugged = false;
    const double pace = options_.pace > 0.0 ? options_.pace : 1.0;
    const auto maxBacklog = static_cast<int64_t>(static_cast<double>(kMaxBacklog) * pace);
    while (!stop_.load() && !unplugged) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin).count();
        int64_t due = static_cast<int64_t>(static_cast<double>(elapsed) * pace / 1000.0) - written;
        if (due > maxBacklog) {
            written += due - maxBacklog;
            due = maxBacklog;
        }
        bytes.clear();
        {
            std::lock_guard lock(mutex_);
            for (int64_t i = 0; i < due; ++i) {
                uint8_t pair[2];
                if (model_.nextBytes(pair) == 0) {
                    unplugged = true;
                    break;
                }
                bytes.insert(bytes.end(), pair, pair + 2);
            }
        }
        written += due;
        // Nobody reading or a full queue: the bytes are lost, as on a real line.
        if (!bytes.empty())
            (void)!::write(master_, bytes.data(), bytes.size());
        // The plate receives nothing; whatever a reader writes is dropped.
        while (::read(master_, discard, sizeof discard) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (unplugged)
        closeTerminal();
    ended_.store(true);
}
