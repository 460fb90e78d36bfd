#pragma once

// Passwords and session tokens. Passwords are kept only as libsodium's Argon2id strings
// ("$argon2id$v=19$m=65536,t=2,p=1$..."), salted and memory-hard; a session's token is random
// and only its SHA-256 is stored, so a copy of the database opens no session.
//
// Any thread; verifying takes about a tenth of a second on purpose.

#include <QByteArray>
#include <QString>

#include <optional>

// Prepares libsodium once; false when it cannot work (no random source).
[[nodiscard]] bool initialisePasswordHashing();

// Passwords are between these lengths in bytes (UTF-8).
inline constexpr int kMinPasswordBytes = 8;
inline constexpr int kMaxPasswordBytes = 1024;

// The Argon2id string of a password; nullopt when hashing fails (out of memory).
std::optional<QString> hashPassword(const QByteArray& password);

// Whether the password fits the hash. A hash that is no Argon2id string never fits.
[[nodiscard]] bool verifyPassword(const QString& hash, const QByteArray& password);

// 32 random bytes, base64url without padding (43 characters).
QString randomSessionToken();

// What is stored of a token: its SHA-256 in hex.
QString sessionTokenHash(const QString& token);

// Overwrites the bytes, so a password does not linger in freed memory.
void wipe(QByteArray& bytes);
