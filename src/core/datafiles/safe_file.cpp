#include "core/datafiles/safe_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

bool writeFileAtomically(const std::string& path, std::initializer_list<std::string_view> pieces,
                         bool durable)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // An existing file keeps its permissions; a new one gets the usual ones.
    struct stat st
    {
    };
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 || errno == EPERM;
    for (std::string_view piece : pieces)
        ok = ok && writeAll(fd, piece);
    ok = ok && (!durable || ::fsync(fd) == 0);
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        error = errno;
    ::unlink(temp.c_str());
    // The caller tells the reason of the failed step, not that of the clean-up.
    errno = error;
    return false;
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    const FileReadResult read =
        readRegularFile(path, std::numeric_limits<size_t>::max() - 1, bytes);
    if (!read.ok)
        errno = read.error;
    return read.ok;
}

std::string fileTypeName(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a folder";
    case S_IFIFO:
        return "a FIFO";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    case S_IFLNK:
        return "a symbolic link";
    case S_IFREG:
        return "a regular file";
    default:
        return "not a file";
    }
}

FileReadResult readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    FileReadResult result;
    bytes.clear();
    auto refuse = [&](int error) {
        result.error = error;
        result.reason = std::strerror(error);
        return result;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refuse(errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        result.reason = "not a regular file but " + fileTypeName(st.st_mode);
        return result;
    }
    auto tooLarge = [&](unsigned long long size) {
        ::close(fd);
        bytes.clear();
        result.reason = "too large: " + std::to_string(size) + " bytes, and at most " +
                        std::to_string(maxBytes) + " are read";
        return result;
    };
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return tooLarge(static_cast<unsigned long long>(st.st_size));
    // The size may change while it is read: never more than one buffer past the bound.
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    size_t have = 0;
    while (have <= maxBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            bytes.clear();
            return refuse(error);
        }
        bytes.append(buffer, static_cast<size_t>(n));
        have += static_cast<size_t>(n);
    }
    if (have > maxBytes)
        return tooLarge(have);
    ::close(fd);
    result.ok = true;
    return result;
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
