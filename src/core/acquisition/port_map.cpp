#include "core/acquisition/port_map.h"

#include <cstdlib>

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// "COM1".."COM5", in any case, to 0..4; -1 otherwise.
int portIndexOf(std::string_view name)
{
    if (name.size() != 4)
        return -1;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M')
        return -1;
    const int n = name[3] - '0';
    return n >= 1 && n <= kSerialPortCount ? n - 1 : -1;
}

bool plausibleDevice(std::string_view path)
{
    if (path.size() < 2 || path.front() != '/')
        return false;
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

PortMap::PortMap()
{
    for (int i = 0; i < kSerialPortCount; ++i)
        devices_[static_cast<size_t>(i)] = "/dev/ttyS" + std::to_string(i);
}

std::string PortMap::devicePath(int portIndex) const
{
    if (portIndex < 0 || portIndex >= kSerialPortCount)
        return {};
    return devices_[static_cast<size_t>(portIndex)];
}

bool PortMap::assign(std::string_view text, std::string* error)
{
    auto fail = [&](std::string_view entry, const char* why) {
        if (error != nullptr)
            *error = "invalid port mapping '" + std::string(entry) + "': " + why;
        return false;
    };
    auto devices = devices_;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view entry = trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (entry.empty())
            continue;
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos)
            return fail(entry, "expected COMn=DEVICE");
        const int index = portIndexOf(trim(entry.substr(0, eq)));
        if (index < 0)
            return fail(entry, "the port must be COM1 to COM5");
        const std::string_view device = trim(entry.substr(eq + 1));
        if (!plausibleDevice(device))
            return fail(entry, "the device must be an absolute path");
        devices[static_cast<size_t>(index)] = std::string(device);
    }
    devices_ = devices;
    return true;
}

bool PortMap::assignFromEnvironment(std::string* error)
{
    const char* value = std::getenv(kPortMapVariable);
    return value == nullptr || assign(value, error);
}
