// Guessing passwords is slowed down where it comes from, and no guesser keeps anyone else out:
// the throttle's counts with a clock of the test's own, and the queue of logins waiting for
// their check.

#include "web/login_queue.h"
#include "web/login_throttle.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const QString kUser = QStringLiteral("coach");
const QString kAddress = QStringLiteral("192.0.2.7");
const QString kOwnerAddress = QStringLiteral("198.51.100.20");

TEST(LoginThrottle, ANameFromOneAddressWaitsLongerEachTimeOnlyThere)
{
    LoginThrottle t;
    int64_t now = 1'000'000;
    for (int i = 0; i < LoginThrottle::kPairFreeFailures - 1; ++i) {
        ASSERT_FALSE(t.refusal(kUser, kAddress, now)) << i;
        t.failed(kUser, kAddress, now);
    }
    // Then 1 s, 2 s, 4 s ... up to the longest wait, and no longer.
    int64_t expected = 1;
    for (int i = LoginThrottle::kPairFreeFailures; i < 30; ++i) {
        ASSERT_FALSE(t.refusal(kUser, kAddress, now)) << i;
        t.failed(kUser, kAddress, now);
        ASSERT_EQ(t.refusal(kUser, kAddress, now + 1), expected) << i;
        now += expected * 1000;
        expected = std::min<int64_t>(expected * 2, LoginThrottle::kPairMaxWaitSeconds);
    }
    // The owner elsewhere, and another name from the guessing address, go ahead at once.
    EXPECT_FALSE(t.refusal(kUser, kOwnerAddress, now));
    EXPECT_FALSE(t.refusal(QStringLiteral("ben"), kAddress, now));
}

TEST(LoginThrottle, AnAddressGuessingManyNamesIsSlowedNeverShutOut)
{
    LoginThrottle t;
    int64_t now = 5'000'000;
    for (int i = 0; i < LoginThrottle::kAddressFreeFailures - 1; ++i)
        t.failed(QStringLiteral("made-up-%1").arg(i), kAddress, now);
    EXPECT_FALSE(t.refusal(QStringLiteral("someone"), kAddress, now));
    for (int i = 0; i < 40; ++i) {
        const auto wait = t.refusal(QStringLiteral("someone"), kAddress, now);
        now += wait.value_or(0) * 1000LL;
        t.failed(QStringLiteral("more-%1").arg(i), kAddress, now);
    }
    EXPECT_EQ(t.refusal(QStringLiteral("someone"), kAddress, now),
              LoginThrottle::kAddressMaxWaitSeconds);
    EXPECT_FALSE(t.refusal(QStringLiteral("someone"), kOwnerAddress, now));
}

// Guessed from a hundred addresses, the name is never refused to a fresh address: its checks
// are only spaced, and its owner's place goes first.
TEST(LoginThrottle, ANameUnderAttackCostsItsOwnerAShortWaitOnly)
{
    LoginThrottle t;
    int64_t now = 7'000'000;
    t.succeeded(kUser, kOwnerAddress, now);
    EXPECT_EQ(t.readyAt(kUser, now), now);
    for (int i = 0; i < 100; ++i) {
        const QString from = QStringLiteral("203.0.113.%1").arg(i);
        t.started(kUser, now);
        t.failed(kUser, from, now);
        now += 10;
    }
    EXPECT_FALSE(t.refusal(kUser, kOwnerAddress, now));
    EXPECT_FALSE(t.refusal(kUser, QStringLiteral("192.0.2.200"), now));
    t.started(kUser, now);
    EXPECT_EQ(t.readyAt(kUser, now), now + LoginThrottle::kNameSpacingMs);
    EXPECT_EQ(t.readyAt(QStringLiteral("ben"), now), now) << "other names are not spaced";
    EXPECT_EQ(t.priority(kUser, kOwnerAddress), 0);
    EXPECT_EQ(t.priority(kUser, QStringLiteral("192.0.2.200")), 1);
    EXPECT_EQ(t.priority(kUser, QStringLiteral("203.0.113.5")), 2);
    // Once the attack is over for a while, nothing is spaced.
    now += 60 * 60 * 1000;
    EXPECT_EQ(t.readyAt(kUser, now), now);
}

TEST(LoginThrottle, ARightPasswordClearsItsCountAndOldCountsAreForgotten)
{
    LoginThrottle t;
    int64_t now = 9'000'000;
    for (int i = 0; i < LoginThrottle::kPairFreeFailures + 1; ++i)
        t.failed(kUser, kAddress, now);
    EXPECT_TRUE(t.refusal(kUser, kAddress, now));
    t.succeeded(kUser, kAddress, now);
    EXPECT_FALSE(t.refusal(kUser, kAddress, now));

    for (int i = 0; i < LoginThrottle::kPairFreeFailures - 1; ++i)
        t.failed(kUser, kAddress, now);
    now += 2 * 60 * 60 * 1000; // two hours later a failure starts a new count
    t.failed(kUser, kAddress, now);
    EXPECT_FALSE(t.refusal(kUser, kAddress, now));
}

TEST(LoginThrottle, ASprayKeepsMemoryBoundedAndTheNewestCounts)
{
    LoginThrottle t;
    const int64_t now = 20'000'000;
    for (int i = 0; i < 3 * LoginThrottle::kMaxEntries; ++i)
        t.failed(QStringLiteral("n%1").arg(i),
                 QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250), now + i);
    const int64_t later = now + 3 * LoginThrottle::kMaxEntries;
    for (int i = 0; i < LoginThrottle::kPairFreeFailures; ++i)
        t.failed(kUser, kAddress, later);
    EXPECT_TRUE(t.refusal(kUser, kAddress, later + 1));
}

TEST(LoginThrottle, AddressesCountByMachine)
{
    struct Case
    {
        const char* address;
        const char* key;
    };
    for (const Case& c : std::vector<Case>{
             {"192.0.2.7", "192.0.2.7"},
             {"::ffff:192.0.2.7", "192.0.2.7"},
             {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
             {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
             {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
             {"::1", "::/64"},
         })
        EXPECT_EQ(LoginThrottle::addressKey(QLatin1String(c.address)), QLatin1String(c.key))
            << c.address;
}

LoginQueue::Ticket ticket(uint64_t id, const char* address, int priority = 1,
                          const QString& name = {})
{
    return {id, name.isEmpty() ? QStringLiteral("user%1").arg(id) : name, QLatin1String(address),
            priority};
}

bool anyName(const QString&)
{
    return true;
}

// A squad logging in together from one router: every login is queued and checked, none turned
// away, however fast the checks are.
TEST(LoginQueue, TwelveAtOnceAreAllChecked)
{
    LoginThrottle t;
    LoginQueue q(64);
    for (uint64_t i = 1; i <= 12; ++i)
        EXPECT_FALSE(
            q.push(ticket(i, "192.0.2.1",
                          t.priority(QStringLiteral("u%1").arg(i), QStringLiteral("192.0.2.1")))));
    std::set<uint64_t> checked;
    while (const auto next = q.take(anyName))
        checked.insert(next->id);
    EXPECT_EQ(checked.size(), 12u);
}

TEST(LoginQueue, ASprayerWaitsInItsOwnLine)
{
    LoginQueue q(64);
    for (uint64_t i = 1; i <= 30; ++i)
        ASSERT_FALSE(q.push(ticket(i, "127.0.0.2")));
    for (uint64_t i = 31; i <= 60; ++i)
        ASSERT_FALSE(q.push(ticket(i, "127.0.0.3")));
    ASSERT_FALSE(q.push(ticket(100, "127.0.0.1")));
    // The real login is among the first three checked: one turn of each address.
    std::vector<uint64_t> order;
    for (int i = 0; i < 3; ++i)
        order.push_back(q.take(anyName)->id);
    EXPECT_NE(std::find(order.begin(), order.end(), 100u), order.end());
}

TEST(LoginQueue, WhenFullTheFullestAddressGivesWay)
{
    LoginQueue q(8);
    for (uint64_t i = 1; i <= 8; ++i)
        ASSERT_FALSE(q.push(ticket(i, "127.0.0.2")));
    EXPECT_EQ(q.push(ticket(9, "127.0.0.2")), 9u) << "the sprayer's newcomer is turned away";
    EXPECT_EQ(q.push(ticket(10, "127.0.0.1")), 8u) << "the sprayer's newest makes room";
    EXPECT_EQ(q.size(), 8);
    std::set<uint64_t> checked;
    while (const auto next = q.take(anyName))
        checked.insert(next->id);
    EXPECT_TRUE(checked.contains(10));
}

TEST(LoginQueue, TrustedFirstAndSpacedNamesWait)
{
    LoginQueue q(16);
    ASSERT_FALSE(q.push(ticket(1, "203.0.113.1", 2, QStringLiteral("coach"))));
    ASSERT_FALSE(q.push(ticket(2, "203.0.113.2", 1, QStringLiteral("ben"))));
    ASSERT_FALSE(q.push(ticket(3, "198.51.100.20", 0, QStringLiteral("coach"))));
    EXPECT_EQ(q.take(anyName)->id, 3u) << "the name's own place first";
    const auto notCoach = [](const QString& name) { return name != QLatin1String("coach"); };
    EXPECT_EQ(q.take(notCoach)->id, 2u);
    EXPECT_FALSE(q.take(notCoach)) << "a spaced name waits";
    EXPECT_EQ(q.take(anyName)->id, 1u);
    EXPECT_EQ(q.size(), 0);
}

} // namespace
