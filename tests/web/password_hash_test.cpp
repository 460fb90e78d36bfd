// Passwords are kept as Argon2id strings only; tokens are random and stored as their hash.

#include "web/password_hash.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(PasswordHash, Argon2idSaltedAndVerifiedOnlyByTheRightPassword)
{
    ASSERT_TRUE(initialisePasswordHashing());
    const QByteArray password = "correct horse battery";
    const auto hash = hashPassword(password);
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hash->startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$")))
        << hash->toStdString();
    EXPECT_FALSE(hash->contains(QString::fromLatin1(password)));
    EXPECT_NE(*hash, *hashPassword(password)) << "no salt";

    EXPECT_TRUE(verifyPassword(*hash, password));
    for (const QByteArray& wrong :
         {QByteArray("correct horse battery "), QByteArray("Correct horse battery"), QByteArray(),
          QByteArray("correct horse battery\0", 22)})
        EXPECT_FALSE(verifyPassword(*hash, wrong)) << wrong.toStdString();
    // Something else in the column never lets anybody in.
    for (const QString& stored : {QString(), QStringLiteral("correct horse battery"),
                                  QStringLiteral("$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaA"),
                                  QString(200, QLatin1Char('$'))})
        EXPECT_FALSE(verifyPassword(stored, password)) << stored.toStdString();
}

TEST(PasswordHash, TokensAreRandomUrlSafeAndStoredAsTheirHash)
{
    ASSERT_TRUE(initialisePasswordHashing());
    std::set<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString token = randomSessionToken();
        ASSERT_EQ(token.size(), 43);
        for (const QChar c : token)
            ASSERT_TRUE(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'));
        EXPECT_TRUE(seen.insert(token).second);
        const QString hash = sessionTokenHash(token);
        EXPECT_EQ(hash.size(), 64);
        EXPECT_FALSE(hash.contains(token));
        EXPECT_EQ(hash, sessionTokenHash(token));
    }
}

} // namespace
