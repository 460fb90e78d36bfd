#pragma once

// A pseudo-terminal for serial tests: the test writes the plate's bytes into the master, the
// transport opens the slave by its path like a real port.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

struct PtyPair
{
    int master = -1;
    std::string path;

    PtyPair()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            char name[128] = {};
            if (ptsname_r(master, name, sizeof name) == 0)
                path = name;
        }
    }
    ~PtyPair() { hangUp(); }

    void write(const std::vector<uint8_t>& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }
    // The other end goes away, as when the plate's adapter is pulled out.
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
};

// The bytes of readings as the plate sends them.
inline std::vector<uint8_t> plateBytes(const std::vector<int>& readings)
{
    std::vector<uint8_t> out;
    for (int r : readings) {
        out.push_back(static_cast<uint8_t>((r >> 6) & 0x3F));
        out.push_back(static_cast<uint8_t>(0x40 | (r & 0x3F)));
    }
    return out;
}

// Waits up to a generous limit for a condition that the reader thread brings about.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
