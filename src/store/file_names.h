#pragma once

// File names as the store keeps and shows them. A Linux file name is bytes, and not every one is
// valid UTF-8 (a folder copied from an old camera or a Windows share). Qt decodes such names
// lossily, so a file whose name it cannot decode could never be opened again: here each byte
// that is not part of valid UTF-8 becomes one private-use character (U+EF80 + byte - 0x80) and
// turns back into that byte on the way to the system, so every name goes there and back whole.
// A name that holds those private-use characters itself keeps them byte by byte the same way.
// Any thread.

#include <QByteArray>
#include <QList>
#include <QString>

// The name of a file as the system gave it, as text.
[[nodiscard]] QString pathFromNative(const QByteArray& bytes);

// The bytes the system knows the file by.
[[nodiscard]] QByteArray nativePath(const QString& path);

// The name for a message or a listing: every byte that is not UTF-8 as \xHH.
[[nodiscard]] QString shownPath(const QString& path);
