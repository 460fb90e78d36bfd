/*
 * Runs the serial side of the acquisition against a pseudo-terminal instead of a real plate. The
 * first tests drive SerialTransport alone: its line settings, the paths it refuses and the queue
 * it drops on opening. The others open a DeviceLink through SerialBench, write encoded samples
 * into the far end and poll the run's counters, because the samples arrive while the test goes on.
 * Sample values are compared after close(), when the run no longer changes.
 */
#include "core/acquisition/device_link.h"
#include "core/acquisition/serial_line.h"
#include "core/acquisition/serial_transport.h"

#include "pty_pair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// A link on the serial transport only, with COM1 pointing at a pseudo-terminal.
struct SerialBench
{
    // The order of the members matters: they are built from top to bottom, so the record and the
    // calibration exist before the decoder that takes them, and the decoder before the link.
    PtyPair pty;
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    Calibration calibration;
    SampleDecoder decoder{*test, calibration};
    DeviceLink link{decoder};
    AcqRun run;

    SerialBench()
    {
        PortMap ports;
        EXPECT_TRUE(ports.assign("COM1=" + pty.path));
        link.setPortMap(ports);
        run.serialOnly = true;
        run.mode = AcqMode::Fill;
        // Far more than the silent and unplugged tests send, so their runs do not end at the
        // limit; tests that need another limit set it before opening.
        run.limit = 1000;
        run.buffer = test->samples.data();
        run.bufferCells = kSampleCells;
        run.offset = 0;
    }
};

TEST(SerialTransport, SetsThePlateLineExactly)
{
    PtyPair pty;
    SerialTransport transport(pty.path);
    ASSERT_TRUE(transport.open());
    SerialLineSettings s;
    ASSERT_TRUE(readSerialLine(transport.fd(), s));
    // 23040 is not one of the standard termios rates, so a driver or setup that rounds to the
    // nearest one (19200, say) would fail here.
    EXPECT_TRUE(s.exactSpeed);
    EXPECT_EQ(s.inputSpeed, 23040u);
    EXPECT_EQ(s.outputSpeed, 23040u);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_FALSE(s.parity);
    EXPECT_FALSE(s.twoStopBits);
    EXPECT_TRUE(s.receiverOn);
    EXPECT_TRUE(s.ignoreModemLines);
    EXPECT_FALSE(s.hardwareFlowControl);
    EXPECT_FALSE(s.softwareFlowControl);
    EXPECT_FALSE(s.canonical);
    EXPECT_FALSE(s.echo);
    EXPECT_FALSE(s.signalChars);
    EXPECT_FALSE(s.inputTranslation);
    EXPECT_FALSE(s.outputProcessing);
    transport.close();
    transport.close();
}

TEST(SerialTransport, RefusesWhatIsNotATerminal)
{
    char name[] = "/tmp/tensa42-not-a-port-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Three ways of not being a terminal: an ordinary file, a path that does not exist, and a
    // character device without a line to configure.
    for (const std::string& path :
         {std::string(name), std::string("/nonexistent/ttyS9"), std::string("/dev/null")}) {
        SerialTransport transport(path);
        EXPECT_FALSE(transport.open()) << path;
    }
    std::remove(name);
}

TEST(SerialTransport, DropsWhatWasQueuedBeforeOpening)
{
    PtyPair pty;
    SerialTransport transport(pty.path);
    // Bytes sent before anyone listened, sitting in the port's queue.
    pty.write(plateBytes({1, 2, 3}));
    ASSERT_TRUE(transport.open());
    pty.write(plateBytes({66}));
    uint8_t buffer[16];
    int got = 0;
    // The two bytes may come in separate reads, so they are gathered at buffer + got; a read that
    // returns nothing or an error adds 0 and is tried again.
    ASSERT_TRUE(eventually([&] {
        const int n = transport.read(buffer + got, 16 - got);
        got += n > 0 ? n : 0;
        return got >= 2;
    }));
    EXPECT_EQ(got, 2);
    // 66 is 1 × 64 + 2: the first byte is 1, the second is 2 with 0x40 set. A leftover of the
    // queued 1, 2, 3 would show up here instead.
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(buffer[1], 0x42);
}

TEST(SerialLink, DecodesTheStreamIntoTheRun)
{
    SerialBench b;
    b.run.limit = 4;
    ASSERT_TRUE(b.link.open(b.run));
    EXPECT_TRUE(b.link.serialOpen());
    EXPECT_FALSE(b.link.usbOpen());
    // A corrupted byte costs its pair only.
    std::vector<uint8_t> bytes = plateBytes({66, 4095, 0});
    // The stray byte goes between the first pair and the second, which shifts all that follows by
    // one; 4095 and the later values must still come out whole.
    bytes.insert(bytes.begin() + 2, 0x80);
    const auto tail = plateBytes({1000, 7, 8});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    b.pty.write(bytes);
    ASSERT_TRUE(eventually([&] { return b.run.done.load() != 0 || b.run.received >= 6; }));
    b.link.close();
    // Six values were sent but the limit is 4, so 7 and 8 must not be stored.
    EXPECT_EQ(b.run.count.load(), 4);
    EXPECT_EQ(b.test->samples[0], 66);
    EXPECT_EQ(b.test->samples[1], 4095);
    EXPECT_EQ(b.test->samples[2], 0);
    EXPECT_EQ(b.test->samples[3], 1000);
    EXPECT_FALSE(b.link.isOpen());
}

TEST(SerialLink, NoByteReachesTheDecoderAfterClose)
{
    SerialBench b;
    // At 20 samples every 2 ms, 60000 would take at least 6 s, so the run is still going when the
    // link is closed under load.
    b.run.limit = 60000;
    ASSERT_TRUE(b.link.open(b.run));
    std::atomic<bool> stop{false};
    std::thread plate([&] {
        const auto chunk = plateBytes(std::vector<int>(20, 500));
        while (!stop.load()) {
            b.pty.write(chunk);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    ASSERT_TRUE(eventually([&] { return b.run.count >= 100; }));
    b.link.close();
    // The plate keeps writing during the 30 ms pause, so a reader that outlived close() would move
    // this count.
    const int32_t received = b.run.received;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(b.run.received.load(), received);
    stop.store(true);
    plate.join();
    b.link.close(); // twice is harmless
}

TEST(SerialLink, ClosesWhenThePlateIsSilent)
{
    SerialBench b;
    ASSERT_TRUE(b.link.open(b.run));
    // No byte arrives that could end a waiting read, so close() has to finish without one.
    b.link.close();
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_EQ(b.run.received.load(), 0);
}

TEST(SerialLink, NoticesAnUnpluggedPlateAndStillCloses)
{
    SerialBench b;
    ASSERT_TRUE(b.link.open(b.run));
    b.pty.write(plateBytes({10, 11, 12}));
    // The hang-up waits until all three samples are in, otherwise it could overtake them and the
    // final count of 3 would not be certain.
    ASSERT_TRUE(eventually([&] { return b.run.count >= 3; }));
    b.pty.hangUp();
    EXPECT_TRUE(eventually([&] { return b.link.deviceLost(); }));
    b.link.close();
    EXPECT_FALSE(b.link.isOpen());
    EXPECT_EQ(b.run.count.load(), 3);
}

TEST(SerialLink, MissingPortFailsAndLeavesTheLinkClosed)
{
    SerialBench b;
    PortMap ports;
    ASSERT_TRUE(ports.assign("COM1=/nonexistent/ttyUSB7"));
    b.link.setPortMap(ports);
    // A failed open must leave nothing behind: the same link is opened again below without a
    // close() in between.
    EXPECT_FALSE(b.link.open(b.run));
    EXPECT_FALSE(b.link.isOpen());
    // The port comes back: the next open works.
    ASSERT_TRUE(ports.assign("COM1=" + b.pty.path));
    b.link.setPortMap(ports);
    EXPECT_TRUE(b.link.open(b.run));
    b.link.close();
}

} // namespace
