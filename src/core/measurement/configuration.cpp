#include "core/measurement/configuration.h"

#include "core/datafiles/byte_io.h"
#include "core/datafiles/safe_file.h"
#include "core/measurement/calibration.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "Tensa42_V1.0";
constexpr size_t kMagicSize = 12;

constexpr size_t kFileSize = 132;

// Hands out the file's bytes block by block as the file is laid out: a block that comes short
// leaves whole fields that arrived with their new values and the rest untouched.
class BlockReader
{
  public:
    explicit BlockReader(std::string_view bytes) : bytes_(bytes) {}

    // Copies up to size bytes; true only when all arrived.
    bool read(unsigned char* out, size_t size, size_t& got)
    {
        got = std::min(size, bytes_.size());
        if (got != 0)
            std::memcpy(out, bytes_.data(), got);
        bytes_.remove_prefix(got);
        return got == size;
    }

  private:
    std::string_view bytes_;
};

// Stores the whole int32 fields of a block that arrived; a half-arrived field keeps its value.
void storeInts(const unsigned char* bytes, size_t got, int32_t* const* fields, size_t count)
{
    for (size_t i = 0; i < count && (i + 1) * 4 <= got; ++i)
        *fields[i] = getInt32(bytes + i * 4);
}

} // namespace

ConfigLoadResult loadConfiguration(const std::string& path, AppSettings& settings,
                                   Calibration& calibration)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ConfigLoadResult result;
        result.messages.push_back("Error opening file 'tensa42.cfg' make new calibration!");
        return result;
    }
    // Nothing after the 132 bytes is read; a read error ends the file where it happens.
    unsigned char bytes[kFileSize];
    size_t size = 0;
    while (size < kFileSize) {
        const ssize_t n = ::read(fd, bytes + size, kFileSize - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    return loadConfigurationBytes(std::string_view(reinterpret_cast<const char*>(bytes), size),
                                  settings, calibration);
}

ConfigLoadResult loadConfigurationBytes(std::string_view bytes, AppSettings& settings,
                                        Calibration& calibration)
{
    ConfigLoadResult result;
    // A calibration no plate can have is never used: the file then counts as incompatible.
    const AppSettings settingsBefore = settings;
    const Calibration calibrationBefore = calibration;
    bool plausible = true;
    BlockReader reader(bytes);
    unsigned char buf[92];
    size_t got = 0;
    bool compatible =
        reader.read(buf, kMagicSize, got) && std::memcmp(buf, kMagic, kMagicSize) == 0;

    if (compatible) {
        bool complete = reader.read(buf, 4, got);
        auto gradientCode = static_cast<int32_t>(settings.forceGradientGraphics);
        int32_t* gradient[] = {&gradientCode};
        storeInts(buf, got, gradient, 1);
        settings.forceGradientGraphics = static_cast<GradientGraphics>(gradientCode);

        complete = complete && reader.read(buf, 8, got);
        if (complete || got >= 4) {
            calibration.offset = getFloat(buf);
            plausible = plausibleOffset(calibration.offset);
        }
        if (complete) {
            calibration.gain = getFloat(buf + 4);
            plausible = plausible && plausibleGain(calibration.gain);
        }
        complete = complete && plausible;

        if (complete) {
            complete = reader.read(buf, 92, got);
            int32_t* axisBlock[23] = {&settings.y1Quantity, &settings.y2Quantity};
            for (size_t i = 0; i < 7; ++i) {
                axisBlock[2 + i] = &settings.axes.min[i];
                axisBlock[9 + i] = &settings.axes.max[i];
                axisBlock[16 + i] = &settings.axes.step[i];
            }
            storeInts(buf, got, axisBlock, 23);
        }
        if (complete) {
            complete = reader.read(buf, 12, got);
            auto modeCode = static_cast<int32_t>(settings.repetitionMode);
            int32_t* testBlock[] = {&settings.forceTestLimit, &settings.startForce, &modeCode};
            storeInts(buf, got, testBlock, 3);
            settings.repetitionMode = static_cast<RepetitionMode>(modeCode);
        }
        if (complete) {
            complete = reader.read(buf, 4, got);
            int32_t* powerBlock[] = {&settings.powerTestTime};
            storeInts(buf, got, powerBlock, 1);
        }
        if (!plausible) {
            settings = settingsBefore;
            calibration = calibrationBefore;
            compatible = false;
        } else if (!complete) {
            return result;
        }
    }

    if (calibration.gain > 0.999999f && calibration.gain < 1.00001f)
        result.messages.push_back("Warning - make new calibration!");
    if (!compatible)
        result.messages.push_back("Incompatible data");
    result.ok = true;
    return result;
}

bool saveConfiguration(const std::string& path, const AppSettings& settings,
                       const Calibration& calibration)
{
    std::string out(kMagic, kMagicSize);
    putInt32(out, static_cast<int32_t>(settings.forceGradientGraphics));
    putFloat(out, calibration.offset);
    putFloat(out, calibration.gain);
    putInt32(out, settings.y1Quantity);
    putInt32(out, settings.y2Quantity);
    for (const auto* row : {&settings.axes.min, &settings.axes.max, &settings.axes.step}) {
        for (int32_t v : *row)
            putInt32(out, v);
    }
    putInt32(out, settings.forceTestLimit);
    putInt32(out, settings.startForce);
    putInt32(out, static_cast<int32_t>(settings.repetitionMode));
    putInt32(out, settings.powerTestTime);
    return writeFileAtomically(path, out);
}
