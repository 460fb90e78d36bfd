#pragma once

// A client-side bound on a PostgreSQL call. The server's own timeouts cannot fire in a backend
// that stopped running (a frozen machine, a stopped process), and TCP keepalives do not help on
// a Unix socket, so a call that overruns its bound has its connection's socket shut from here:
// libpq then returns at once with a lost connection, which the store reports as a timeout.
//
// Threads: arm() and disarm() come from the connection's thread; the watchdog's own thread only
// waits and, past a deadline, asks for the connection's socket and shuts it (under the lock, so
// never after disarm(): the connection cannot be closed meanwhile).

#include <QSqlDatabase>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class StatementWatchdog
{
  public:
    // For a QPSQL connection, before or after it is opened: the socket is asked for when a
    // bound runs out, so that the queries Qt sends while it opens are bounded too.
    static std::unique_ptr<StatementWatchdog> forConnection(const QSqlDatabase& db);

    // socket gives the connection's socket, or -1 while there is none.
    explicit StatementWatchdog(std::function<int()> socket);
    ~StatementWatchdog();
    StatementWatchdog(const StatementWatchdog&) = delete;
    StatementWatchdog& operator=(const StatementWatchdog&) = delete;

    void arm(std::chrono::milliseconds limit);
    void disarm();
    // The socket was shut: the connection is gone.
    [[nodiscard]] bool fired() const { return fired_.load(); }

  private:
    void watch();

    const std::function<int()> socket_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};
