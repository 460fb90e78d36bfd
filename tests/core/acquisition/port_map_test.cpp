#include "core/acquisition/port_map.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(PortMap, DefaultsAreTheFirstFiveSerialPorts)
{
    PortMap ports;
    for (int i = 0; i < kSerialPortCount; ++i)
        EXPECT_EQ(ports.devicePath(i), "/dev/ttyS" + std::to_string(i));
    EXPECT_EQ(ports.devicePath(-1), "");
    EXPECT_EQ(ports.devicePath(5), "");
}

TEST(PortMap, Assignments)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* com1;
        const char* com3;
    };
    const Case cases[] = {
        {"COM1=/dev/ttyUSB0", true, "/dev/ttyUSB0", "/dev/ttyS2"},
        {"com3=/dev/pts/4, COM1 = /dev/ttyACM0", true, "/dev/ttyACM0", "/dev/pts/4"},
        {"", true, "/dev/ttyS0", "/dev/ttyS2"},
        {"COM6=/dev/ttyUSB0", false, "/dev/ttyS0", "/dev/ttyS2"},
        {"COM0=/dev/ttyUSB0", false, "/dev/ttyS0", "/dev/ttyS2"},
        {"COM1", false, "/dev/ttyS0", "/dev/ttyS2"},
        {"COM1=ttyUSB0", false, "/dev/ttyS0", "/dev/ttyS2"},
        {"COM1=/dev/tty\x01USB0", false, "/dev/ttyS0", "/dev/ttyS2"},
        // One bad entry leaves the good ones unapplied as well.
        {"COM3=/dev/pts/1,LPT1=/dev/lp0", false, "/dev/ttyS0", "/dev/ttyS2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortMap ports;
        std::string error;
        EXPECT_EQ(ports.assign(c.text, &error), c.ok);
        EXPECT_EQ(error.empty(), c.ok);
        EXPECT_EQ(ports.devicePath(0), c.com1);
        EXPECT_EQ(ports.devicePath(2), c.com3);
    }
}

TEST(PortMap, FromTheEnvironment)
{
    PortMap ports;
    unsetenv(kPortMapVariable);
    EXPECT_TRUE(ports.assignFromEnvironment());
    EXPECT_EQ(ports.devicePath(0), "/dev/ttyS0");
    setenv(kPortMapVariable, "COM2=/dev/ttyUSB1", 1);
    EXPECT_TRUE(ports.assignFromEnvironment());
    EXPECT_EQ(ports.devicePath(1), "/dev/ttyUSB1");
    setenv(kPortMapVariable, "nonsense", 1);
    std::string error;
    EXPECT_FALSE(ports.assignFromEnvironment(&error));
    EXPECT_FALSE(error.empty());
    unsetenv(kPortMapVariable);
}

} // namespace
