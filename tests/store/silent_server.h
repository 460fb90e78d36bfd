#pragma once

// A PostgreSQL server that does not answer: a Unix socket where the server's would be, which
// takes connections and never says a word, as a frozen or unreachable server behaves. A client
// waits there until its connect timeout.

#include <QString>

#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class SilentServer
{
  public:
    // Listens in folder (a socket folder as a URL's host=); port as libpq names the socket.
    explicit SilentServer(const std::string& folder, int port = 5432) : folder_(folder)
    {
        const std::string path = folder + "/.s.PGSQL." + std::to_string(port);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return;
        path.copy(address.sun_path, path.size());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
        }
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    [[nodiscard]] bool listening() const { return fd_ >= 0; }
    // The URL of a database there, with the given connect timeout in seconds.
    QString url(int connectTimeout) const
    {
        return QStringLiteral("postgresql://tensa42@/squad?host=%1&connect_timeout=%2")
            .arg(QString::fromStdString(folder_))
            .arg(connectTimeout);
    }

  private:
    std::string folder_;
    int fd_ = -1;
};
