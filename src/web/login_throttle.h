#pragma once

// Slows down guessing of passwords. Wrong passwords are counted per user name and per address:
// after kFreeFailures, each further try must wait twice as long as the one before (1 s, 2 s,
// 4 s ...), and after kLockFailures the name or address is refused for kLockSeconds. A right
// password clears the name's and the address's count. Besides, at most kChecksPerSecond
// passwords are checked per second in all, because each check takes a tenth of a second of
// the server's one thread.
//
// Time comes in as milliseconds, so tests drive it. Main thread of the server only.

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

class LoginThrottle
{
  public:
    static constexpr int kFreeFailures = 3;
    static constexpr int kLockFailures = 10;
    static constexpr int kLockSeconds = 15 * 60;
    static constexpr int kChecksPerSecond = 5;
    static constexpr int kMaxEntries = 10000; // names and addresses remembered at most

    // Seconds to wait before this try is taken; nullopt: go ahead and check the password.
    std::optional<int> refusal(const QString& user, const QString& address, int64_t nowMs);
    void failed(const QString& user, const QString& address, int64_t nowMs);
    void succeeded(const QString& user, const QString& address);

  private:
    struct Entry
    {
        int failures = 0;
        int64_t notBefore = 0; // ms
        int64_t lastFailure = 0;
    };
    std::optional<int> waitFor(const QHash<QString, Entry>& table, const QString& key,
                               int64_t nowMs) const;
    void count(QHash<QString, Entry>& table, const QString& key, int64_t nowMs);

    QHash<QString, Entry> users_;
    QHash<QString, Entry> addresses_;
    int64_t secondStart_ = 0;
    int checksThisSecond_ = 0;
};
