#pragma once

// Line settings of a serial port through the Linux termios2 ioctls, so that a speed such as
// 23040 baud is set exactly instead of being rounded to a standard rate. The implementation
// includes only the kernel's headers (they clash with <termios.h>), so this header exposes
// plain types. Any thread; each call works on the descriptor it is given.

#include <cstdint>

// What a port is set to, as read back from the driver.
struct SerialLineSettings
{
    uint32_t inputSpeed = 0;
    uint32_t outputSpeed = 0;
    bool exactSpeed = false; // the speed is given in baud (BOTHER), not as a standard rate code
    int dataBits = 0;
    bool parity = false;
    bool twoStopBits = false;
    bool receiverOn = false;
    bool ignoreModemLines = false;
    bool hardwareFlowControl = false;
    bool softwareFlowControl = false; // XON/XOFF in either direction
    bool canonical = false;
    bool echo = false;
    bool signalChars = false;
    bool inputTranslation = false; // CR/NL mapping, stripping, break handling
    bool outputProcessing = false;
    int wakeBytes = 0; // VMIN
};

// Raw 8N1 at the given speed, receiver on, no flow control. poll reports the port readable
// once wakeBytes bytes are queued (0 or 1: every byte); a non-blocking read always returns
// whatever is there.
[[nodiscard]] bool setRawLine(int fd, uint32_t baud, uint8_t wakeBytes = 0);

[[nodiscard]] bool readSerialLine(int fd, SerialLineSettings& settings);

// Discards what is queued in both directions.
[[nodiscard]] bool flushSerialLine(int fd);

// Raises DTR and RTS. Returns 0 or the errno of the failure; a pseudo-terminal has no modem
// lines and answers ENOTTY.
int raiseDtrRts(int fd);
