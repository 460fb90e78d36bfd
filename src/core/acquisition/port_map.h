#pragma once

// Which device stands for each serial port name: "COM1" … "COM5" are /dev/ttyS0 … /dev/ttyS4
// unless the command line (--port-map COM1=/dev/ttyUSB0) or the environment variable
// TENSA42_PORT_MAP ("COM1=/dev/ttyUSB0,COM2=/dev/pts/3") says otherwise.
//
//     PortMap ports;
//     std::string error;
//     if (!ports.assignFromEnvironment(&error) || !ports.assign(optionValue, &error))
//         ... show error ...
//     link.setPortMap(ports);

#include <array>
#include <string>
#include <string_view>

inline constexpr const char* kPortMapVariable = "TENSA42_PORT_MAP";
inline constexpr int kSerialPortCount = 5;

class PortMap
{
  public:
    PortMap();

    // The device of port index 0..4 ("COM1".."COM5"); empty for any other index.
    std::string devicePath(int portIndex) const;

    // One or more "COMn=DEVICE" separated by commas. The device must be an absolute path.
    // A malformed entry leaves the map unchanged and says why in error.
    [[nodiscard]] bool assign(std::string_view text, std::string* error = nullptr);

    // The environment variable, when it is set.
    [[nodiscard]] bool assignFromEnvironment(std::string* error = nullptr);

  private:
    std::array<std::string, kSerialPortCount> devices_;
};
