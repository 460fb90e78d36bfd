#pragma once

// Connects the plate to the sample decoder for one acquisition run at a time.
//
//     SampleDecoder decoder(state.test, state.calibration);
//     DeviceLink link(decoder);            // real USB and serial transports
//     link.setPortMap(ports);              // optional: where "COM1" … "COM5" are
//     prepare state.testRun ...
//     if (!link.open(state.testRun, whenDone))
//         show "Error in communication";
//     ... read state.testRun.count on a timer; whenDone says the run is done ...
//     link.close();                        // reader thread has ended when this returns
//
// open tries the USB plate first (by its description) and falls back to the serial port of
// run.portIndex, or goes straight to the serial port when run.serialOnly is set.
//
// Threads: open, close and the setters are for the UI thread. While open, one reader thread
// uses the transport and is the only caller of decoder.feedByte. close sets the stop flag,
// interrupts a waiting read and joins the thread; reads that cannot be interrupted (USB) wait at
// most about 10 ms, so close returns promptly whether the plate streams, is silent or has been
// unplugged.

#include "core/acquisition/port_map.h"
#include "core/acquisition/sample_decoder.h"
#include "core/acquisition/transport.h"
#include "core/model/acq_run.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class DeviceLink
{
  public:
    explicit DeviceLink(SampleDecoder& decoder,
                        std::unique_ptr<TransportFactory> transports = systemTransports());
    ~DeviceLink();

    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Fails at once, touching nothing, while a link is open. On failure nothing stays open.
    // whenDone, when given, is called once on the reader thread as soon as the run is done (by
    // itself or because done was set), so its owner hears of the end instead of polling for it.
    [[nodiscard]] bool open(AcqRun& run, std::function<void()> whenDone = {});
    // Safe when nothing is open and when called twice.
    void close();

    bool isOpen() const { return usbOpen_ || serialOpen_; }
    bool usbOpen() const { return usbOpen_; }
    bool serialOpen() const { return serialOpen_; }
    // True once the reader has lost the device (unplugged); close still has to be called.
    bool deviceLost() const { return lost_.load(std::memory_order_acquire); }

    void setPortMap(const PortMap& ports) { ports_ = ports; }
    const PortMap& portMap() const { return ports_; }

  private:
    bool startReader(std::unique_ptr<Transport> transport);
    void readLoop(Transport& transport);

    SampleDecoder& decoder_;
    std::unique_ptr<TransportFactory> transports_;
    PortMap ports_;
    bool usbOpen_ = false;
    bool serialOpen_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> lost_{false};
    std::unique_ptr<Transport> transport_; // read by the reader thread while it runs
    AcqRun* run_ = nullptr;                // the run of the open link
    std::function<void()> whenDone_;       // set before the reader starts, read only by it
    std::thread reader_;
};
