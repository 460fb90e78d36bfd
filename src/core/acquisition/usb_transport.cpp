#include "core/acquisition/usb_transport.h"

#include <algorithm>
#include <cstring>
#include <ftdi.h>
#include <libusb.h>

namespace {

constexpr int kTransferSizeIn = 128;
constexpr int kLatencyMilliseconds = 2;
constexpr int kReadTimeoutMilliseconds = 10;
// A read returns once it has this many bytes or the chip had nothing to send. At the plate's
// 2000 bytes per second 32 bytes take 16 ms, so the reader sees its stop flag in time.
constexpr int kReadChunk = 32;

class LibftdiDevice : public FtdiDevice
{
  public:
    LibftdiDevice() : ctx_(ftdi_new()) {}
    ~LibftdiDevice() override
    {
        close();
        if (ctx_ != nullptr)
            ftdi_free(ctx_);
    }

    bool openByDescription(const char* description) override
    {
        if (ctx_ == nullptr || open_)
            return false;
        // Hand the chip back to the kernel's serial driver on close.
        ctx_->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
        ftdi_device_list* list = nullptr;
        // Vendor and product 0 look for FTDI's own ids.
        if (ftdi_usb_find_all(ctx_, &list, 0, 0) < 0)
            return false;
        bool found = false;
        for (ftdi_device_list* d = list; d != nullptr && !found; d = d->next) {
            char text[128] = {};
            if (ftdi_usb_get_strings2(ctx_, d->dev, nullptr, 0, text, sizeof text, nullptr, 0) < 0)
                continue;
            if (std::strcmp(text, description) == 0)
                found = ftdi_usb_open_dev(ctx_, d->dev) == 0;
        }
        ftdi_list_free(&list);
        open_ = found;
        return found;
    }
    bool setBaudRate(int baud) override { return ftdi_set_baudrate(ctx_, baud) == 0; }
    bool set8N1() override { return ftdi_set_line_property(ctx_, BITS_8, STOP_BIT_1, NONE) == 0; }
    bool purge() override { return ftdi_tcioflush(ctx_) == 0; }
    bool setReadTransferSize(int bytes) override
    {
        return ftdi_read_data_set_chunksize(ctx_, static_cast<unsigned>(bytes)) == 0;
    }
    bool setRts(bool on) override { return ftdi_setrts(ctx_, on ? 1 : 0) == 0; }
    bool setDtr(bool on) override { return ftdi_setdtr(ctx_, on ? 1 : 0) == 0; }
    bool setLatency(int milliseconds) override
    {
        return ftdi_set_latency_timer(ctx_, static_cast<unsigned char>(milliseconds)) == 0;
    }
    void setReadTimeout(int milliseconds) override { ctx_->usb_read_timeout = milliseconds; }

    int read(uint8_t* buffer, int size) override
    {
        const int n = ftdi_read_data(ctx_, buffer, size);
        // A bus time-out only means that nothing came.
        return n == LIBUSB_ERROR_TIMEOUT ? 0 : n;
    }
    void close() override
    {
        if (open_)
            ftdi_usb_close(ctx_);
        open_ = false;
    }

  private:
    ftdi_context* ctx_;
    bool open_ = false;
};

} // namespace

std::unique_ptr<FtdiDevice> makeLibftdiDevice()
{
    return std::make_unique<LibftdiDevice>();
}

bool UsbTransport::probe(FtdiDevice& device)
{
    if (!device.openByDescription(kPlateUsbDescription))
        return false;
    device.close();
    return true;
}

bool UsbTransport::open()
{
    if (open_ || !device_)
        return false;
    if (!device_->openByDescription(kPlateUsbDescription))
        return false;
    const bool ok = device_->setBaudRate(static_cast<int>(kPlateBaudRate)) && device_->set8N1() &&
                    device_->purge() && device_->setReadTransferSize(kTransferSizeIn) &&
                    device_->setRts(true) && device_->setDtr(true) &&
                    device_->setLatency(kLatencyMilliseconds);
    if (!ok) {
        device_->close();
        return false;
    }
    device_->setReadTimeout(kReadTimeoutMilliseconds);
    open_ = true;
    return true;
}

int UsbTransport::read(uint8_t* buffer, int size)
{
    if (!open_)
        return -1;
    const int n = device_->read(buffer, std::min(size, kReadChunk));
    return n < 0 ? -1 : n;
}

void UsbTransport::close()
{
    if (open_)
        device_->close();
    open_ = false;
}
