/*
 * Runs a thread that sleeps until a deadline is armed and shuts the connection's socket if the
 * deadline passes before disarm(). One mutex guards the armed flag, the deadline and the stop
 * flag. Once set, the fired flag stays set, so a watchdog serves one connection.
 */
#include "store/statement_watchdog.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sys/socket.h>

std::unique_ptr<StatementWatchdog> StatementWatchdog::forConnection(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    if (driver == nullptr)
        return nullptr;
    // The raw driver pointer is used later on the watchdog's thread, so the driver must outlive
    // this object.
    return std::make_unique<StatementWatchdog>([driver] {
        const QVariant handle = driver->handle();
        // Qt names the type by the struct behind libpq's typedef.
        if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 &&
                                  qstrcmp(handle.typeName(), "pg_conn*") != 0))
            return -1;
        // The variant holds the pointer itself, so its data is the address of a PGconn*.
        PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
        return connection != nullptr ? PQsocket(connection) : -1;
    });
}

StatementWatchdog::StatementWatchdog(std::function<int()> socket) : socket_(std::move(socket))
{
    thread_ = std::thread([this] { watch(); });
}

StatementWatchdog::~StatementWatchdog()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StatementWatchdog::arm(std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        deadline_ = std::chrono::steady_clock::now() + limit;
    }
    wake_.notify_all();
}

void StatementWatchdog::disarm()
{
    // No wake-up is needed: the thread finds armed_ false at the old deadline and goes back to
    // waiting.
    std::lock_guard lock(mutex_);
    armed_ = false;
}

void StatementWatchdog::watch()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            wake_.wait(lock);
            continue;
        }
        // The clock and flag are checked again because arm() may have moved the deadline while
        // this thread was waking up.
        if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
            std::chrono::steady_clock::now() >= deadline_) {
            // The call still runs: its socket is valid until disarm(), which waits for the lock.
            // Without a socket yet, libpq's own connect_timeout bounds the wait.
            const int socket = socket_();
            if (socket >= 0) {
                ::shutdown(socket, SHUT_RDWR);
                fired_ = true;
            }
            armed_ = false;
        }
    }
}
