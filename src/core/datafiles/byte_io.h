#pragma once

// Little-endian encoding of the file formats' fields.

#include <cstdint>
#include <cstring>
#include <string>

inline void putInt32(std::string& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
    out.append(b, 4);
}

inline void putFloat(std::string& out, float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    putInt32(out, bits);
}

inline uint32_t getUint32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline int32_t getInt32(const unsigned char* p)
{
    return static_cast<int32_t>(getUint32(p));
}

inline float getFloat(const unsigned char* p)
{
    const uint32_t bits = getUint32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
