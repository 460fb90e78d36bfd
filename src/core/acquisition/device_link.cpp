#include "core/acquisition/device_link.h"

#include <array>
#include <future>
#include <system_error>

namespace {

// The largest read the transports do at once.
constexpr int kReadBuffer = 1024;

} // namespace

DeviceLink::DeviceLink(SampleDecoder& decoder, std::unique_ptr<TransportFactory> transports)
    : decoder_(decoder), transports_(std::move(transports))
{
}

DeviceLink::~DeviceLink()
{
    close();
}

bool DeviceLink::open(AcqRun& run, std::function<void()> whenDone)
{
    if (isOpen())
        return false;
    decoder_.attachRun(run);
    run_ = &run;
    whenDone_ = std::move(whenDone);

    std::unique_ptr<Transport> transport;
    if (run.serialOnly == false && transports_->probeUsb()) {
        usbOpen_ = true;
        transport = transports_->usb();
    } else {
        serialOpen_ = true;
        transport = transports_->serial(ports_.devicePath(run.portIndex));
    }
    if (!transport || !startReader(std::move(transport))) {
        usbOpen_ = false;
        serialOpen_ = false;
        return false;
    }
    return true;
}

bool DeviceLink::startReader(std::unique_ptr<Transport> transport)
{
    stop_.store(false, std::memory_order_release);
    lost_.store(false, std::memory_order_release);
    std::promise<bool> opened;
    std::future<bool> result = opened.get_future();
    transport_ = std::move(transport);
    try {
        // The transport is opened, read and closed on the reader thread: a libftdi context
        // must stay on one thread. It is owned here, so that close can interrupt a read.
        reader_ = std::thread([this, t = transport_.get(), p = std::move(opened)]() mutable {
            const bool ok = t->open();
            p.set_value(ok);
            if (ok) {
                readLoop(*t);
                t->close();
            }
        });
    } catch (const std::system_error&) {
        transport_.reset();
        return false;
    }
    const bool ok = result.get();
    if (!ok) {
        reader_.join();
        transport_.reset();
    }
    return ok;
}

void DeviceLink::readLoop(Transport& transport)
{
    std::array<uint8_t, kReadBuffer> buffer{};
    bool doneTold = false;
    while (!stop_.load(std::memory_order_acquire)) {
        if (!doneTold && whenDone_ && run_->done.load() != 0) {
            doneTold = true;
            whenDone_();
        }
        const int n = transport.read(buffer.data(), kReadBuffer);
        if (n < 0) {
            // The device is gone: the run's counters stop moving and its owner notices.
            lost_.store(true, std::memory_order_release);
            return;
        }
        decoder_.feedBytes(buffer.data(), static_cast<size_t>(n));
    }
}

void DeviceLink::close()
{
    if (!isOpen())
        return;
    stop_.store(true, std::memory_order_release);
    if (transport_)
        transport_->interrupt();
    if (reader_.joinable())
        reader_.join();
    transport_.reset();
    usbOpen_ = false;
    serialOpen_ = false;
}
