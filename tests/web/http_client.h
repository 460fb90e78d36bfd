#pragma once

// A small HTTP/1.1 client over plain sockets to the loopback, for the web view's tests and
// benchmarks: one request per connection, or raw bytes.

#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// ---- HTTP over a socket ------------------------------------------------------------------

struct HttpResponse
{
    int status = 0; // 0: no answer (the connection was closed or refused)
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

inline std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A connected socket to 127.0.0.1:port, from another loopback address when given, or -1.
inline int connectTo(int port, const char* from = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (from != nullptr) {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from, &own.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything until the peer closes, waiting at most seconds for each piece.
inline std::string readUntilClosed(int fd, int seconds = 60)
{
    std::string data;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, seconds * 1000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

// Whether the peer closes the connection within seconds (reading and dropping what it sends).
inline bool waitForClose(int fd, int seconds)
{
    char buffer[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) < 0)
            return false;
        if (p.revents != 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
            return true;
    }
    return false;
}

inline HttpResponse parseResponse(const std::string& raw)
{
    HttpResponse r;
    const size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos || raw.compare(0, 9, "HTTP/1.1 ") != 0)
        return r;
    r.status = std::atoi(raw.c_str() + 9);
    size_t pos = raw.find("\r\n") + 2;
    while (pos < end) {
        const size_t eol = raw.find("\r\n", pos);
        const std::string line = raw.substr(pos, eol - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            r.headers.emplace(lower(line.substr(0, colon)), value);
        }
        pos = eol + 2;
    }
    r.body = raw.substr(end + 4);
    const std::string length = r.header("content-length");
    if (!length.empty() && r.body.size() > std::stoul(length))
        r.body.resize(std::stoul(length));
    return r;
}

// One request on its own connection ("Connection: close"), from another loopback address when
// from is given.
inline HttpResponse http(int port, const std::string& method, const std::string& path,
                         const std::vector<std::string>& headers = {}, const std::string& body = {},
                         const char* from = nullptr)
{
    const int fd = connectTo(port, from);
    if (fd < 0)
        return {};
    std::string request = method + " " + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n";
    for (const std::string& h : headers)
        request += h + "\r\n";
    if (!body.empty() || method == "POST")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    HttpResponse r;
    if (sendAll(fd, request))
        r = parseResponse(readUntilClosed(fd));
    ::close(fd);
    return r;
}

inline std::string rawExchange(int port, const std::string& bytes)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    std::string answer;
    if (sendAll(fd, bytes))
        answer = readUntilClosed(fd);
    ::close(fd);
    return answer;
}

inline std::string formEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The "Cookie: ..." header that carries the session a login answer set; empty when none.
inline std::string sessionCookie(const HttpResponse& login)
{
    const std::string set = login.header("set-cookie");
    const size_t end = set.find(';');
    if (set.empty() || set.find("=;") != std::string::npos)
        return {};
    return "Cookie: " + set.substr(0, end);
}

inline HttpResponse logIn(int port, const std::string& user, const std::string& password,
                          const char* from = nullptr)
{
    return http(port, "POST", "/login", {"Content-Type: application/x-www-form-urlencoded"},
                "user=" + formEncode(user) + "&password=" + formEncode(password), from);
}
