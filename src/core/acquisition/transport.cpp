#include "core/acquisition/transport.h"

#include "core/acquisition/serial_transport.h"
#include "core/acquisition/usb_transport.h"

namespace {

class SystemTransports : public TransportFactory
{
  public:
    bool probeUsb() override
    {
        const auto device = makeLibftdiDevice();
        return UsbTransport::probe(*device);
    }
    std::unique_ptr<Transport> usb() override
    {
        return std::make_unique<UsbTransport>(makeLibftdiDevice());
    }
    std::unique_ptr<Transport> serial(const std::string& devicePath) override
    {
        return std::make_unique<SerialTransport>(devicePath);
    }
};

} // namespace

std::unique_ptr<TransportFactory> systemTransports()
{
    return std::make_unique<SystemTransports>();
}
