// Only kernel headers here: <asm/termbits.h> and <termios.h> cannot be used together.
#include "core/acquisition/serial_line.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

bool setRawLine(int fd, uint32_t baud, uint8_t wakeBytes)
{
    struct termios2 t
    {
    };
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;

    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = wakeBytes;
    t.c_cc[VTIME] = 0;

    // The speed in baud, for both directions.
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool readSerialLine(int fd, SerialLineSettings& s)
{
    struct termios2 t
    {
    };
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    s.inputSpeed = t.c_ispeed;
    s.outputSpeed = t.c_ospeed;
    s.exactSpeed = (t.c_cflag & CBAUD) == BOTHER;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        s.dataBits = 5;
        break;
    case CS6:
        s.dataBits = 6;
        break;
    case CS7:
        s.dataBits = 7;
        break;
    default:
        s.dataBits = 8;
        break;
    }
    s.parity = (t.c_cflag & PARENB) != 0;
    s.twoStopBits = (t.c_cflag & CSTOPB) != 0;
    s.receiverOn = (t.c_cflag & CREAD) != 0;
    s.ignoreModemLines = (t.c_cflag & CLOCAL) != 0;
    s.hardwareFlowControl = (t.c_cflag & CRTSCTS) != 0;
    s.softwareFlowControl = (t.c_iflag & (IXON | IXOFF)) != 0;
    s.canonical = (t.c_lflag & ICANON) != 0;
    s.echo = (t.c_lflag & ECHO) != 0;
    s.signalChars = (t.c_lflag & ISIG) != 0;
    s.inputTranslation = (t.c_iflag & (INLCR | IGNCR | ICRNL | ISTRIP | BRKINT | PARMRK)) != 0;
    s.outputProcessing = (t.c_oflag & OPOST) != 0;
    s.wakeBytes = t.c_cc[VMIN];
    return true;
}

bool flushSerialLine(int fd)
{
    return ioctl(fd, TCFLSH, TCIOFLUSH) == 0;
}

int raiseDtrRts(int fd)
{
    int bits = TIOCM_DTR | TIOCM_RTS;
    return ioctl(fd, TIOCMBIS, &bits) == 0 ? 0 : errno;
}
