#pragma once

// The plate on a serial port: 23040 baud, 8N1, raw, no flow control, DTR and RTS raised,
// receive only. Reads wait through poll with a short time-out.

#include "acquisition/transport.h"

#include <string>

inline constexpr uint32_t kPlateBaudRate = 23040;

class SerialTransport : public Transport
{
  public:
    explicit SerialTransport(std::string devicePath) : path_(std::move(devicePath)) {}
    ~SerialTransport() override { close(); }

    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    [[nodiscard]] bool open() override;
    int read(uint8_t* buffer, int size) override;
    void close() override;

    const std::string& devicePath() const { return path_; }
    // The open descriptor, or -1 (for tests that check the line).
    int fd() const { return fd_; }

  private:
    std::string path_;
    int fd_ = -1;
};
