#pragma once

// A byte source the device link reads the plate through: the USB device or a serial port.
//
// Threads: a transport is opened, read and closed on the link's reader thread only (a libftdi
// context has no locking); only interrupt comes from the UI thread. The link creates and
// destroys it on the UI thread, before the reader thread starts and after it has ended.

#include <cstdint>
#include <memory>
#include <string>

// The plate's line speed, on USB and on a serial port alike.
inline constexpr uint32_t kPlateBaudRate = 23040;

class Transport
{
  public:
    virtual ~Transport() = default;

    // Opens the device and sets the line up. False when it is absent or refuses the settings;
    // the transport is then closed.
    [[nodiscard]] virtual bool open() = 0;

    // Waits a short while for bytes (at most about 10 ms, or until interrupt for transports
    // that support it). Returns the number of bytes stored (0 when none came), or -1 when the
    // device has gone away or failed for good.
    virtual int read(uint8_t* buffer, int size) = 0;

    // Makes a waiting read return at once, so that the reader sees its stop flag. Called from
    // the UI thread while the reader thread reads; the object outlives both.
    virtual void interrupt() {}

    // Safe when not open.
    virtual void close() = 0;
};

// Makes the transports of the plate; the link's open policy chooses among them. Tests put fake
// devices behind it. Called on the UI thread.
class TransportFactory
{
  public:
    virtual ~TransportFactory() = default;

    // Whether the USB plate is there: it is opened by its description and closed again at once.
    virtual bool probeUsb() = 0;
    virtual std::unique_ptr<Transport> usb() = 0;
    virtual std::unique_ptr<Transport> serial(const std::string& devicePath) = 0;
};

// The real ones: libftdi for USB and termios for the serial port.
std::unique_ptr<TransportFactory> systemTransports();
