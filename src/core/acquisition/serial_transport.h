#pragma once

// The plate on a serial port: 23040 baud, 8N1, raw, no flow control, DTR and RTS raised,
// receive only. A read sleeps 10 ms (or until interrupt) and then takes what the port has
// queued; a port that hangs up or fails ends the reading.

#include "core/acquisition/transport.h"

#include <string>

class SerialTransport : public Transport
{
  public:
    explicit SerialTransport(std::string devicePath);
    ~SerialTransport() override;

    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    [[nodiscard]] bool open() override;
    int read(uint8_t* buffer, int size) override;
    void close() override;
    void interrupt() override;

    const std::string& devicePath() const { return path_; }
    // The open descriptor, or -1 (for tests that check the line).
    int fd() const { return fd_; }

  private:
    std::string path_;
    int fd_ = -1;
    int wake_ = -1; // eventfd that interrupt signals
};
