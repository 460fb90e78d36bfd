#include "acquisition/serial_transport.h"

#include "acquisition/serial_line.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kReadChunk = 512;
constexpr int kPollMilliseconds = 10;

} // namespace

bool SerialTransport::open()
{
    if (fd_ >= 0)
        return false;
    const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    // The port name comes from the command line or the environment: only a terminal device
    // is configured and read, never some other file.
    struct stat st
    {
    };
    const bool ok = fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && isatty(fd) &&
                    ioctl(fd, TIOCEXCL) == 0 && setRawLine(fd, kPlateBaudRate);
    if (!ok) {
        ::close(fd);
        return false;
    }
    // A pseudo-terminal (the simulator) has no modem lines; that is no reason to fail.
    const int err = raiseDtrRts(fd);
    if (err != 0 && err != ENOTTY && err != EINVAL) {
        ::close(fd);
        return false;
    }
    // Whatever was queued before the run belongs to no run.
    (void)flushSerialLine(fd);
    fd_ = fd;
    return true;
}

int SerialTransport::read(uint8_t* buffer, int size)
{
    if (fd_ < 0)
        return -1;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMilliseconds);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (ready == 0)
        return 0;
    if ((p.revents & POLLIN) == 0)
        return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? -1 : 0;

    const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(std::min(size, kReadChunk)));
    if (n > 0)
        return static_cast<int>(n);
    if (n == 0)
        return -1; // hang-up: the other end is gone
    return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
}

void SerialTransport::close()
{
    if (fd_ < 0)
        return;
    (void)flushSerialLine(fd_);
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}
