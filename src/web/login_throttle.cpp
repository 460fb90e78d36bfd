#include "web/login_throttle.h"

#include <QHostAddress>

#include <algorithm>
#include <vector>

namespace {

// A count left alone this long starts again.
constexpr int64_t kPairForgetMs = 60LL * 60 * 1000;
constexpr int64_t kAddressForgetMs = 15LL * 60 * 1000;
constexpr int64_t kNameForgetMs = 15LL * 60 * 1000;

} // namespace

QString LoginThrottle::addressKey(const QString& address)
{
    QHostAddress a(address);
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    if (a.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    Q_IPV6ADDR bytes = a.toIPv6Address();
    std::fill(bytes.c + 8, bytes.c + 16, 0);
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

QString LoginThrottle::pairKey(const QString& name, const QString& address)
{
    return name + QLatin1Char('\n') + address;
}

std::optional<int> LoginThrottle::waitFor(const Table& table, const QString& key, int64_t nowMs)
{
    const auto it = table.constFind(key);
    if (it == table.constEnd() || it->notBefore <= nowMs)
        return std::nullopt;
    return static_cast<int>((it->notBefore - nowMs + 999) / 1000);
}

std::optional<int> LoginThrottle::refusal(const QString& name, const QString& address,
                                          int64_t nowMs) const
{
    std::optional<int> wait = waitFor(pairs_, pairKey(name, address), nowMs);
    if (const auto a = waitFor(addresses_, address, nowMs))
        wait = std::max(wait.value_or(0), *a);
    return wait;
}

int LoginThrottle::priority(const QString& name, const QString& address) const
{
    const QString key = pairKey(name, address);
    if (known_.contains(key))
        return 0;
    return pairs_.contains(key) ? 2 : 1;
}

int64_t LoginThrottle::readyAt(const QString& name, int64_t nowMs) const
{
    const auto it = names_.constFind(name);
    if (it == names_.constEnd() || it->failures < kNameAttackFailures ||
        nowMs - it->lastFailure > kNameForgetMs)
        return nowMs;
    const auto last = lastCheck_.constFind(name);
    return last == lastCheck_.constEnd() ? nowMs : std::max(nowMs, *last + kNameSpacingMs);
}

void LoginThrottle::started(const QString& name, int64_t nowMs)
{
    const auto it = names_.constFind(name);
    if (it == names_.constEnd() || it->failures < kNameAttackFailures) {
        lastCheck_.remove(name);
        return;
    }
    if (lastCheck_.size() >= kMaxEntries && !lastCheck_.contains(name))
        lastCheck_.clear(); // only spacing is lost, for a moment
    lastCheck_.insert(name, nowMs);
}

void LoginThrottle::makeRoom(Table& table, const QString& key, int64_t nowMs)
{
    if (table.size() < kMaxEntries || table.contains(key))
        return;
    // Drop what is old; when everything is recent, forget the older half rather than grow.
    for (auto it = table.begin(); it != table.end();)
        it = nowMs - it->lastFailure > kPairForgetMs ? table.erase(it) : std::next(it);
    if (table.size() < kMaxEntries)
        return;
    std::vector<int64_t> times;
    times.reserve(static_cast<size_t>(table.size()));
    for (const Entry& e : table)
        times.push_back(e.lastFailure);
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2),
                     times.end());
    const int64_t median = times[times.size() / 2];
    for (auto it = table.begin(); it != table.end();)
        it = it->lastFailure <= median ? table.erase(it) : std::next(it);
}

LoginThrottle::Entry& LoginThrottle::count(Table& table, const QString& key, int64_t nowMs,
                                           int64_t forgetMs)
{
    makeRoom(table, key, nowMs);
    Entry& e = table[key];
    if (e.failures > 0 && nowMs - e.lastFailure > forgetMs)
        e = Entry();
    ++e.failures;
    e.lastFailure = nowMs;
    return e;
}

void LoginThrottle::holdBack(Entry& e, int64_t nowMs, int freeFailures, int maxWaitSeconds)
{
    if (e.failures < freeFailures)
        return;
    const int doublings = std::min(e.failures - freeFailures, 20);
    e.notBefore = nowMs + std::min<int64_t>(1000LL << doublings, maxWaitSeconds * 1000LL);
}

void LoginThrottle::failed(const QString& name, const QString& address, int64_t nowMs)
{
    holdBack(count(pairs_, pairKey(name, address), nowMs, kPairForgetMs), nowMs, kPairFreeFailures,
             kPairMaxWaitSeconds);
    holdBack(count(addresses_, address, nowMs, kAddressForgetMs), nowMs, kAddressFreeFailures,
             kAddressMaxWaitSeconds);
    // The name's own count only spaces its checks; it never makes anyone wait by itself.
    (void)count(names_, name, nowMs, kNameForgetMs);
}

void LoginThrottle::succeeded(const QString& name, const QString& address, int64_t nowMs)
{
    const QString key = pairKey(name, address);
    pairs_.remove(key);
    makeRoom(known_, key, nowMs);
    known_[key].lastFailure = nowMs;
}
