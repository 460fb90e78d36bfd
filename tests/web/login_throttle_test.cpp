// Guessing passwords is slowed down and then refused; a right password clears the count.

#include "web/login_throttle.h"

#include <gtest/gtest.h>

namespace {

const QString kUser = QStringLiteral("coach");
const QString kAddress = QStringLiteral("192.0.2.7");

TEST(LoginThrottle, FreeTriesThenDoublingWaitsThenALock)
{
    LoginThrottle t;
    int64_t now = 1'000'000;
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
        ASSERT_FALSE(t.refusal(kUser, kAddress, now)) << i;
        t.failed(kUser, kAddress, now);
        now += 2000; // past the check budget of one second
    }
    // The third failure asks for a second's wait, the fourth for two ...
    EXPECT_FALSE(t.refusal(kUser, kAddress, now));
    t.failed(kUser, kAddress, now);
    EXPECT_EQ(t.refusal(kUser, kAddress, now + 1), 2);
    EXPECT_FALSE(t.refusal(kUser, kAddress, now + 2001));
    for (int i = LoginThrottle::kFreeFailures + 1; i < LoginThrottle::kLockFailures; ++i) {
        now += 1'000'000;
        ASSERT_FALSE(t.refusal(kUser, kAddress, now)) << i;
        t.failed(kUser, kAddress, now);
    }
    EXPECT_EQ(t.refusal(kUser, kAddress, now), LoginThrottle::kLockSeconds);
    EXPECT_TRUE(t.refusal(kUser, kAddress, now + (LoginThrottle::kLockSeconds - 1) * 1000LL));
    EXPECT_FALSE(t.refusal(kUser, kAddress, now + LoginThrottle::kLockSeconds * 1000LL));
}

TEST(LoginThrottle, NameAndAddressAreCountedApart)
{
    LoginThrottle t;
    int64_t now = 5'000'000;
    // One address guessing many names is held back as one guessing one name.
    for (int i = 0; i < LoginThrottle::kLockFailures; ++i) {
        t.failed(QStringLiteral("user%1").arg(i), kAddress, now);
        now += 10;
    }
    EXPECT_TRUE(t.refusal(QStringLiteral("someone"), kAddress, now));
    EXPECT_FALSE(t.refusal(QStringLiteral("someone"), QStringLiteral("192.0.2.8"), now));
    // Many addresses guessing one name hold back that name everywhere.
    for (int i = 0; i < LoginThrottle::kLockFailures; ++i)
        t.failed(kUser, QStringLiteral("198.51.100.%1").arg(i), now);
    EXPECT_TRUE(t.refusal(kUser, QStringLiteral("203.0.113.1"), now + 5000));
}

TEST(LoginThrottle, ARightPasswordClearsTheCountAndOldCountsAreForgotten)
{
    LoginThrottle t;
    int64_t now = 9'000'000;
    for (int i = 0; i < LoginThrottle::kFreeFailures + 1; ++i)
        t.failed(kUser, kAddress, now);
    EXPECT_TRUE(t.refusal(kUser, kAddress, now));
    t.succeeded(kUser, kAddress);
    EXPECT_FALSE(t.refusal(kUser, kAddress, now));

    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        t.failed(kUser, kAddress, now);
    now += 2 * 60 * 60 * 1000; // two hours later a failure starts a new count
    t.failed(kUser, kAddress, now);
    EXPECT_FALSE(t.refusal(kUser, kAddress, now));
}

TEST(LoginThrottle, AtMostAFewChecksASecondInAllAndBoundedMemory)
{
    LoginThrottle t;
    const int64_t now = 20'000'000;
    int allowed = 0;
    for (int i = 0; i < 50; ++i)
        if (!t.refusal(QStringLiteral("u%1").arg(i), QStringLiteral("a%1").arg(i), now))
            ++allowed;
    EXPECT_EQ(allowed, LoginThrottle::kChecksPerSecond);
    EXPECT_FALSE(t.refusal(QStringLiteral("x"), QStringLiteral("y"), now + 1000));

    // A spray of names does not make it grow without bound, nor forget the newest.
    for (int i = 0; i < 3 * LoginThrottle::kMaxEntries; ++i)
        t.failed(QStringLiteral("n%1").arg(i), QStringLiteral("a%1").arg(i % 7), now + i);
    for (int i = 0; i < LoginThrottle::kLockFailures; ++i)
        t.failed(kUser, kAddress, now + 100'000);
    EXPECT_TRUE(t.refusal(kUser, QStringLiteral("elsewhere"), now + 100'001));
}

} // namespace
