#include "web/login_throttle.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t kForgetMs = 60LL * 60 * 1000; // a count left alone for an hour is dropped

} // namespace

std::optional<int> LoginThrottle::waitFor(const QHash<QString, Entry>& table, const QString& key,
                                          int64_t nowMs) const
{
    const auto it = table.constFind(key);
    if (it == table.constEnd() || it->notBefore <= nowMs)
        return std::nullopt;
    return static_cast<int>((it->notBefore - nowMs + 999) / 1000);
}

std::optional<int> LoginThrottle::refusal(const QString& user, const QString& address,
                                          int64_t nowMs)
{
    std::optional<int> wait = waitFor(users_, user, nowMs);
    if (const auto a = waitFor(addresses_, address, nowMs))
        wait = std::max(wait.value_or(0), *a);
    if (wait)
        return wait;
    if (nowMs - secondStart_ >= 1000) {
        secondStart_ = nowMs;
        checksThisSecond_ = 0;
    }
    if (checksThisSecond_ >= kChecksPerSecond)
        return 1;
    ++checksThisSecond_;
    return std::nullopt;
}

void LoginThrottle::count(QHash<QString, Entry>& table, const QString& key, int64_t nowMs)
{
    if (table.size() >= kMaxEntries && !table.contains(key)) {
        // Drop what is old; when everything is recent, forget the oldest half rather than grow.
        for (auto it = table.begin(); it != table.end();)
            it = nowMs - it->lastFailure > kForgetMs ? table.erase(it) : std::next(it);
        if (table.size() >= kMaxEntries) {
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
    }
    Entry& e = table[key];
    if (e.failures > 0 && nowMs - e.lastFailure > kForgetMs)
        e = Entry();
    ++e.failures;
    e.lastFailure = nowMs;
    if (e.failures >= kLockFailures)
        e.notBefore = nowMs + kLockSeconds * 1000LL;
    else if (e.failures >= kFreeFailures)
        e.notBefore = nowMs + (1000LL << (e.failures - kFreeFailures));
}

void LoginThrottle::failed(const QString& user, const QString& address, int64_t nowMs)
{
    count(users_, user, nowMs);
    count(addresses_, address, nowMs);
}

void LoginThrottle::succeeded(const QString& user, const QString& address)
{
    users_.remove(user);
    addresses_.remove(address);
}
