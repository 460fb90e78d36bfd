#include "core/acquisition/device_link.h"
#include "core/acquisition/usb_transport.h"

#include "pty_pair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the fakes saw, shared with the test.
struct Journal
{
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(std::string call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> all()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// A transport that opens or not and then streams the same readings until closed.
class FakeTransport : public Transport
{
  public:
    FakeTransport(std::string name, bool opens, Journal& journal)
        : name_(std::move(name)), opens_(opens), journal_(journal)
    {
    }
    bool open() override
    {
        journal_.add(name_ + " open");
        return opens_;
    }
    int read(uint8_t* buffer, int size) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto bytes = plateBytes({200});
        if (size < 2)
            return 0;
        std::copy(bytes.begin(), bytes.end(), buffer);
        return 2;
    }
    void close() override { journal_.add(name_ + " close"); }

  private:
    std::string name_;
    bool opens_;
    Journal& journal_;
};

struct FakeFactory : TransportFactory
{
    bool usbPresent = false;
    bool usbOpens = true;
    bool serialOpens = true;
    Journal& journal;

    explicit FakeFactory(Journal& j) : journal(j) {}
    bool probeUsb() override
    {
        journal.add("probe");
        return usbPresent;
    }
    std::unique_ptr<Transport> usb() override
    {
        return std::make_unique<FakeTransport>("usb", usbOpens, journal);
    }
    std::unique_ptr<Transport> serial(const std::string& devicePath) override
    {
        return std::make_unique<FakeTransport>("serial " + devicePath, serialOpens, journal);
    }
};

struct LinkBench
{
    Journal journal;
    FakeFactory* factory = nullptr;
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    Calibration calibration;
    SampleDecoder decoder{*test, calibration};
    std::unique_ptr<DeviceLink> link;
    AcqRun run;

    LinkBench()
    {
        auto f = std::make_unique<FakeFactory>(journal);
        factory = f.get();
        link = std::make_unique<DeviceLink>(decoder, std::move(f));
        run.mode = AcqMode::Fill;
        run.limit = 60000;
        run.buffer = test->samples.data();
        run.bufferCells = kSampleCells;
    }
};

TEST(DeviceLink, OpenPolicy)
{
    struct Case
    {
        const char* what;
        bool usbPresent, usbOpens, serialOpens;
        int serialOnly, portIndex;
        bool ok, usbOpen, serialOpen;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"USB plate present", true, true, true, 0, 0, true, true, false, {"probe", "usb open"}},
        {"no USB plate: COM1",
         false,
         true,
         true,
         0,
         0,
         true,
         false,
         true,
         {"probe", "serial /dev/ttyS0 open"}},
        {"serial only skips the probe",
         true,
         true,
         true,
         1,
         2,
         true,
         false,
         true,
         {"serial /dev/ttyS2 open"}},
        {"USB found but fails to open",
         true,
         false,
         true,
         0,
         0,
         false,
         false,
         false,
         {"probe", "usb open"}},
        {"neither present",
         false,
         true,
         false,
         0,
         0,
         false,
         false,
         false,
         {"probe", "serial /dev/ttyS0 open"}},
        {"port index out of range opens nothing usable",
         false,
         true,
         true,
         1,
         7,
         true,
         false,
         true,
         {"serial  open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkBench b;
        b.factory->usbPresent = c.usbPresent;
        b.factory->usbOpens = c.usbOpens;
        b.factory->serialOpens = c.serialOpens;
        b.run.serialOnly = c.serialOnly;
        b.run.portIndex = c.portIndex;
        EXPECT_EQ(b.link->open(b.run), c.ok);
        EXPECT_EQ(b.link->usbOpen(), c.usbOpen);
        EXPECT_EQ(b.link->serialOpen(), c.serialOpen);
        EXPECT_EQ(b.link->isOpen(), c.ok);
        b.link->close();
        auto expected = c.calls;
        if (c.ok)
            expected.push_back(expected.back().substr(0, expected.back().size() - 4) + "close");
        EXPECT_EQ(b.journal.all(), expected);
    }
}

TEST(DeviceLink, SecondOpenIsRefusedWithoutTouchingTheRun)
{
    LinkBench b;
    ASSERT_TRUE(b.link->open(b.run));
    ASSERT_TRUE(eventually([&] { return b.run.count >= 5; }));
    AcqRun other;
    other.done = 7;
    other.count = 9;
    EXPECT_FALSE(b.link->open(other));
    EXPECT_EQ(other.done.load(), 7);
    EXPECT_EQ(other.count.load(), 9);
    EXPECT_EQ(b.decoder.currentRun(), &b.run);
    // The current run keeps going.
    const int32_t before = b.run.count;
    EXPECT_TRUE(eventually([&] { return b.run.count > before; }));
    b.link->close();
    EXPECT_EQ(b.journal.all().size(), 3u); // probe, open, close: the refused open did nothing
}

TEST(DeviceLink, CloseWithNothingOpenAndTwice)
{
    LinkBench b;
    b.link->close();
    ASSERT_TRUE(b.link->open(b.run));
    b.link->close();
    const int32_t received = b.run.received;
    b.link->close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(b.run.received.load(), received);
    // Closed again: a new open works.
    EXPECT_TRUE(b.link->open(b.run));
    b.link->close();
}

// A USB chip whose calls are written down; reads hand out a stream or fail.
class FakeFtdi : public FtdiDevice
{
  public:
    explicit FakeFtdi(Journal& journal) : journal_(journal) {}
    bool present = true;
    std::string failAt;
    std::atomic<bool> unplugged{false};
    std::atomic<int> largestRead{0};

    bool openByDescription(const char* description) override
    {
        return step(std::string("open ") + description) && present;
    }
    bool setBaudRate(int baud) override { return step("baud " + std::to_string(baud)); }
    bool set8N1() override { return step("8N1"); }
    bool purge() override { return step("purge"); }
    bool setReadTransferSize(int bytes) override
    {
        return step("transfer " + std::to_string(bytes));
    }
    bool setRts(bool on) override { return step(on ? "rts on" : "rts off"); }
    bool setDtr(bool on) override { return step(on ? "dtr on" : "dtr off"); }
    bool setLatency(int) override { return step("latency"); }
    void setReadTimeout(int ms) override { readTimeout = ms; }
    int read(uint8_t* buffer, int size) override
    {
        largestRead = std::max(largestRead.load(), size);
        if (unplugged.load())
            return -4; // what libusb says when the device has gone
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto bytes = plateBytes({300});
        std::copy(bytes.begin(), bytes.end(), buffer);
        return 2;
    }
    void close() override { journal_.add("close"); }
    int readTimeout = 0;

  private:
    bool step(const std::string& call)
    {
        journal_.add(call);
        return call != failAt;
    }
    Journal& journal_;
};

TEST(UsbTransport, SetsTheChipUpInOrder)
{
    Journal journal;
    auto device = std::make_unique<FakeFtdi>(journal);
    FakeFtdi& chip = *device;
    UsbTransport transport(std::move(device));
    ASSERT_TRUE(transport.open());
    const std::vector<std::string> expected = {
        "open Kavro tensa42", "baud 23040", "8N1",    "purge",
        "transfer 128",       "rts on",     "dtr on", "latency"};
    EXPECT_EQ(journal.all(), expected);
    EXPECT_GT(chip.readTimeout, 0);
    EXPECT_LE(chip.readTimeout, 10);
    uint8_t buffer[1024];
    EXPECT_EQ(transport.read(buffer, 1024), 2);
    EXPECT_LE(chip.largestRead.load(), 1024);
    transport.close();
    transport.close();
    EXPECT_EQ(journal.all().back(), "close");
    EXPECT_EQ(journal.all().size(), expected.size() + 1);
}

TEST(UsbTransport, FailedSettingClosesTheDevice)
{
    for (const char* step : {"baud 23040", "8N1", "purge", "transfer 128", "rts on", "dtr on"}) {
        SCOPED_TRACE(step);
        Journal journal;
        auto device = std::make_unique<FakeFtdi>(journal);
        device->failAt = step;
        UsbTransport transport(std::move(device));
        EXPECT_FALSE(transport.open());
        const auto calls = journal.all();
        EXPECT_EQ(calls.back(), "close");
        EXPECT_EQ(calls[calls.size() - 2], step);
    }
}

TEST(UsbTransport, AbsentDeviceFailsTheProbe)
{
    Journal journal;
    FakeFtdi chip(journal);
    chip.present = false;
    EXPECT_FALSE(UsbTransport::probe(chip));
    chip.present = true;
    EXPECT_TRUE(UsbTransport::probe(chip));
    EXPECT_EQ(journal.all().back(), "close");
}

// The link over the USB transport with a fake chip behind it.
struct UsbFactory : TransportFactory
{
    Journal& journal;
    FakeFtdi* chip = nullptr;
    explicit UsbFactory(Journal& j) : journal(j) {}
    bool probeUsb() override
    {
        FakeFtdi probe(journal);
        return UsbTransport::probe(probe);
    }
    std::unique_ptr<Transport> usb() override
    {
        auto device = std::make_unique<FakeFtdi>(journal);
        chip = device.get();
        return std::make_unique<UsbTransport>(std::move(device));
    }
    std::unique_ptr<Transport> serial(const std::string&) override { return nullptr; }
};

TEST(UsbLink, StreamsAndSurvivesAnUnpluggedDevice)
{
    Journal journal;
    auto factory = std::make_unique<UsbFactory>(journal);
    UsbFactory& f = *factory;
    auto test = std::make_unique<TestRecord>();
    Calibration calibration;
    SampleDecoder decoder(*test, calibration);
    DeviceLink link(decoder, std::move(factory));
    AcqRun run;
    run.mode = AcqMode::Fill;
    run.limit = 60000;
    run.buffer = test->samples.data();
    run.bufferCells = kSampleCells;
    ASSERT_TRUE(link.open(run));
    EXPECT_TRUE(link.usbOpen());
    ASSERT_TRUE(eventually([&] { return run.count >= 10; }));
    EXPECT_EQ(test->samples[0], 300);
    f.chip->unplugged = true;
    EXPECT_TRUE(eventually([&] { return link.deviceLost(); }));
    const int32_t count = run.count;
    link.close();
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(run.count.load(), count);
    EXPECT_EQ(journal.all().back(), "close");
}

} // namespace
