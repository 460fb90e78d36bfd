#include "core/acquisition/serial_transport.h"

#include "core/acquisition/serial_line.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kReadChunk = 512;
// The reader collects what has come every 10 ms instead of waiting on the port: a thread that
// polls a tty is woken by every chunk the driver receives, which costs far more at 2000 bytes
// per second. The port's queue holds seconds of the stream.
constexpr int kPeriodMilliseconds = 10;

} // namespace

SerialTransport::SerialTransport(std::string devicePath)
    : path_(std::move(devicePath)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

SerialTransport::~SerialTransport()
{
    close();
    if (wake_ >= 0)
        ::close(wake_);
}

void SerialTransport::interrupt()
{
    if (wake_ >= 0) {
        const uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }
}

bool SerialTransport::open()
{
    if (fd_ >= 0 || wake_ < 0)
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
                    ioctl(fd, TIOCEXCL) == 0 && setRawLine(fd, kPlateBaudRate, 1);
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
    pollfd wake{wake_, POLLIN, 0};
    const int ready = ::poll(&wake, 1, kPeriodMilliseconds);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (ready > 0) {
        uint64_t count;
        (void)!::read(wake_, &count, sizeof count);
        return 0;
    }

    const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(std::min(size, kReadChunk)));
    if (n > 0)
        return static_cast<int>(n);
    if (n == 0)
        return -1; // end of file: the port has hung up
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
