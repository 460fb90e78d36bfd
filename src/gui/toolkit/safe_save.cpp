#include "gui/toolkit/safe_save.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

std::string writeError(const std::string& path, const std::string& reason)
{
    return reason.empty() ? "cannot write " + path : "cannot write " + path + ": " + reason;
}

bool saveFileSafely(const std::string& path, const DeviceWriter& write, std::string& error)
{
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    // Unbuffered, so a write's count is the disk's: Qt reports a write error only when nothing
    // was written, and a full disk takes part of a write first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = writeError(path, file.errorString().toStdString());
        return false;
    }
    // The whole file is made first; the writers ignore short writes to the device.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    std::string why;
    if (!buffer.open(QIODevice::WriteOnly) || !write(buffer, why)) {
        error = writeError(path, why);
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        error = writeError(path, file.error() != QFileDevice::NoError
                                     ? file.errorString().toStdString()
                                     : "the disk took only part of it");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = writeError(path, file.errorString().toStdString());
        return false;
    }
    return true;
}
