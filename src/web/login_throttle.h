#pragma once

// Slows down guessing of passwords without letting a guesser keep anyone else out.
//
// Wrong passwords are counted per name and address together, and per address alone:
// - a name from one address: kPairFreeFailures free tries, then each further try waits twice as
//   long as the one before (1 s, 2 s, 4 s ... at most kPairMaxWaitSeconds). Only that address is
//   held back for that name; the name's owner elsewhere goes on logging in.
// - an address guessing many names: kAddressFreeFailures free, then waits of 1 s, 2 s ... at
//   most kAddressMaxWaitSeconds, so a club behind one router is slowed, never shut out.
// - a name guessed from many addresses is "under attack": its checks are spaced kNameSpacingMs
//   apart, which costs its owner at most a short wait, never a refusal.
// A right password clears that name's count at that address and marks the address as one the
// name logs in from, whose checks go first.
//
// IPv6 addresses count by their /64 network, since one machine commonly has the whole of it.
// Time comes in as milliseconds, so tests drive it. Main thread of the server only.

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

class LoginThrottle
{
  public:
    static constexpr int kPairFreeFailures = 3;
    static constexpr int kPairMaxWaitSeconds = 15 * 60;
    static constexpr int kAddressFreeFailures = 20;
    static constexpr int kAddressMaxWaitSeconds = 60;
    static constexpr int kNameAttackFailures = 10;
    static constexpr int kNameSpacingMs = 1000;
    static constexpr int kMaxEntries = 10000; // of each table, at most

    // The key an address is counted by: IPv4 as it is, IPv6 by its /64 network.
    static QString addressKey(const QString& address);

    // Seconds this address must wait before its next try of this name; nullopt: go ahead.
    std::optional<int> refusal(const QString& name, const QString& address, int64_t nowMs) const;

    // How a waiting check is ordered: 0 this name has logged in from this address, 1 no wrong
    // password of this name from here, 2 wrong passwords from here before. Lower goes first.
    int priority(const QString& name, const QString& address) const;
    // When the next check of this name may start (a name under attack waits its turn).
    int64_t readyAt(const QString& name, int64_t nowMs) const;
    void started(const QString& name, int64_t nowMs);

    void failed(const QString& name, const QString& address, int64_t nowMs);
    void succeeded(const QString& name, const QString& address, int64_t nowMs);

  private:
    struct Entry
    {
        int failures = 0;
        int64_t notBefore = 0;   // ms
        int64_t lastFailure = 0; // ms; also when a success was
    };
    using Table = QHash<QString, Entry>;
    static std::optional<int> waitFor(const Table& table, const QString& key, int64_t nowMs);
    // One more failure under key; a count older than forgetMs starts again.
    static Entry& count(Table& table, const QString& key, int64_t nowMs, int64_t forgetMs);
    // After freeFailures, the next try waits 1 s, 2 s, 4 s ... at most maxWaitSeconds.
    static void holdBack(Entry& e, int64_t nowMs, int freeFailures, int maxWaitSeconds);
    static void makeRoom(Table& table, const QString& key, int64_t nowMs);
    static QString pairKey(const QString& name, const QString& address);

    Table pairs_;
    Table addresses_;
    Table names_;
    Table known_;                       // pairs that logged in; lastFailure holds when
    QHash<QString, int64_t> lastCheck_; // of names under attack only
};
