#pragma once

// The plate as a USB device with an FTDI chip, found by its description "Kavro tensa42".
//
// FtdiDevice is the thin seam over libftdi, so that tests can put a fake chip behind the
// transport. Everything runs on the thread that owns the transport (the reader thread).

#include "core/acquisition/transport.h"

#include <cstdint>
#include <memory>

inline constexpr const char* kPlateUsbDescription = "Kavro tensa42";

class FtdiDevice
{
  public:
    virtual ~FtdiDevice() = default;

    // Each returns false on failure.
    virtual bool openByDescription(const char* description) = 0;
    virtual bool setBaudRate(int baud) = 0;
    virtual bool set8N1() = 0;
    virtual bool purge() = 0; // receive and transmit
    virtual bool setReadTransferSize(int bytes) = 0;
    virtual bool setRts(bool on) = 0;
    virtual bool setDtr(bool on) = 0;
    // How long the chip holds a short packet, and how long a read waits for the bus.
    virtual bool setLatency(int milliseconds) = 0;
    virtual void setReadTimeout(int milliseconds) = 0;

    // Bytes read (0 when none came in time) or a negative value when the device failed.
    virtual int read(uint8_t* buffer, int size) = 0;
    virtual void close() = 0;
};

// libftdi behind the seam. The context is created on the calling thread and lives with the
// object.
std::unique_ptr<FtdiDevice> makeLibftdiDevice();

class UsbTransport : public Transport
{
  public:
    explicit UsbTransport(std::unique_ptr<FtdiDevice> device) : device_(std::move(device)) {}
    ~UsbTransport() override { close(); }

    [[nodiscard]] bool open() override;
    int read(uint8_t* buffer, int size) override;
    void close() override;

    // Opens the device by its description and closes it again.
    static bool probe(FtdiDevice& device);

  private:
    std::unique_ptr<FtdiDevice> device_;
    bool open_ = false;
};
