#include "core/datafiles/data_file.h"

#include "core/analysis/kinematics.h"
#include "core/datafiles/byte_io.h"
#include "core/datafiles/cp1252.h"
#include "core/datafiles/safe_file.h"

#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr char kMagic[] = "Tensa42_V1.0";

void putCountedString(std::string& out, const std::string& text)
{
    const size_t n = text.size();
    if (n < 255) {
        out += static_cast<char>(n);
    } else if (n < 0xFFFE) {
        out += '\xFF';
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
    } else {
        out.append("\xFF\xFF\xFF", 3);
        putInt32(out, static_cast<int32_t>(static_cast<uint32_t>(n)));
    }
    out += text;
}

// Reads the fields of a data file in order. Every read checks that the bytes are there.
class FieldReader
{
  public:
    explicit FieldReader(std::string_view bytes)
        : p_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size())
    {
    }

    enum class Error
    {
        None,
        PastEnd,
        BadLength
    };
    Error error() const { return error_; }
    size_t position() const { return pos_; }

    std::optional<int32_t> int32()
    {
        const unsigned char* b = take(4);
        if (b == nullptr)
            return std::nullopt;
        return getInt32(b);
    }

    std::optional<float> float32()
    {
        const unsigned char* b = take(4);
        if (b == nullptr)
            return std::nullopt;
        return getFloat(b);
    }

    // A counted string in the 8-bit form or the wide UTF-16 form, as Windows-1252 bytes.
    std::optional<std::string> countedString()
    {
        bool wide = false;
        auto length = prefixLength(&wide);
        if (!length)
            return std::nullopt;
        if (wide) {
            const unsigned char* b = take(*length * 2);
            if (b == nullptr)
                return std::nullopt;
            std::u16string text(*length, u'\0');
            for (size_t i = 0; i < *length; ++i)
                text[i] = static_cast<char16_t>(b[2 * i] | b[2 * i + 1] << 8);
            return cp1252FromUtf16(text);
        }
        const unsigned char* b = take(*length);
        if (b == nullptr)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(b), *length);
    }

    const unsigned char* take(size_t n)
    {
        if (error_ != Error::None)
            return nullptr;
        if (n > size_ - pos_) {
            error_ = Error::PastEnd;
            return nullptr;
        }
        const unsigned char* b = p_ + pos_;
        pos_ += n;
        return b;
    }

  private:
    // The length prefix; *wide is set when the 0xFF 0xFFFE marker introduces UTF-16 text.
    std::optional<size_t> prefixLength(bool* wide)
    {
        const unsigned char* b = take(1);
        if (b == nullptr)
            return std::nullopt;
        if (*b < 0xFF)
            return *b;
        b = take(2);
        if (b == nullptr)
            return std::nullopt;
        const uint32_t n16 = b[0] | b[1] << 8;
        if (n16 == 0xFFFE && wide != nullptr) {
            *wide = true;
            return prefixLength(nullptr);
        }
        if (n16 < 0xFFFF)
            return n16;
        b = take(4);
        if (b == nullptr)
            return std::nullopt;
        const uint32_t n32 = getUint32(b);
        if (n32 < 0xFFFFFFFFu)
            return n32;
        b = take(8);
        if (b == nullptr)
            return std::nullopt;
        const uint64_t n64 = getUint32(b) | static_cast<uint64_t>(getUint32(b + 4)) << 32;
        if (n64 > 0x7FFFFFFF) {
            error_ = Error::BadLength;
            return std::nullopt;
        }
        return static_cast<size_t>(n64);
    }

    const unsigned char* p_;
    size_t size_;
    size_t pos_ = 0;
    Error error_ = Error::None;
};

FileResult failure(std::string message)
{
    return {false, std::move(message)};
}

FileResult readError(const FieldReader& in, const std::string& path)
{
    if (in.error() == FieldReader::Error::BadLength)
        return failure("The file " + path + " holds a text too long to read.");
    FileResult result = failure("An attempt was made to access " + path + " past its end.");
    result.truncated = true;
    return result;
}

} // namespace

FileResult saveTestFile(const std::string& path, const SubjectInfo& subject, TestRecord& test)
{
    const int32_t n = test.sampleCount;
    const int32_t r = test.repetitions.count;
    std::string out;
    out.reserve(128 + subject.name.size() + 4 * static_cast<size_t>(std::max(n + 1, 0)));
    putCountedString(out, kMagic);
    putCountedString(out, subject.name);
    putInt32(out, static_cast<int32_t>(subject.sex));
    putInt32(out, subject.height);
    putInt32(out, subject.weight);
    putCountedString(out, subject.comment1);
    putCountedString(out, subject.comment2);
    putCountedString(out, subject.comment3);
    putFloat(out, test.bodyMass);
    putFloat(out, test.calibration.offset);
    putFloat(out, test.calibration.gain);
    putInt32(out, n);
    // Index n belongs to the record; the tables never hold more than kSampleCells values.
    for (int32_t i = 0; i <= n && i < kSampleCells; ++i)
        putInt32(out, test.samples[static_cast<size_t>(i)]);
    putInt32(out, r);
    for (int32_t i = 0; i < r && i < kMaxRepetitions; ++i) {
        putInt32(out, test.repetitions.peak[static_cast<size_t>(i)]);
        putInt32(out, test.repetitions.mean[static_cast<size_t>(i)]);
    }
    putInt32(out, test.startTime);

    if (!writeFileAtomically(path, out)) {
        FileResult result = failure("File Save Error");
        result.error = errno;
        return result;
    }
    test.saved = true;
    return {true, {}};
}

FileResult loadTestFile(const std::string& path, TestKind kind, SubjectInfo& subject,
                        TestRecord& test)
{
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        FileResult result = failure("Error opening file");
        result.error = errno;
        return result;
    }
    return loadTestBytes(bytes, path, kind, subject, test);
}

FileResult loadTestBytes(std::string_view bytes, const std::string& path, TestKind kind,
                         SubjectInfo& subject, TestRecord& test)
{
    FieldReader in(bytes);
    const auto magic = in.countedString();
    if (!magic)
        return readError(in, path);
    if (*magic != kMagic)
        return failure("Incompatible data");

    // Everything is read into copies first: a refused file leaves the test in memory as it was.
    SubjectInfo s = subject;
    auto name = in.countedString();
    auto sex = in.int32();
    auto height = in.int32();
    auto weight = in.int32();
    auto c1 = in.countedString();
    auto c2 = in.countedString();
    auto c3 = in.countedString();
    auto bodyMass = in.float32();
    auto offset = in.float32();
    auto gain = in.float32();
    auto n = in.int32();
    if (!n)
        return readError(in, path);
    if (*n < 0 || *n > kMaxSamples)
        return failure("The file " + path + " holds " + std::to_string(*n) +
                       " samples; a test holds 0 to " + std::to_string(kMaxSamples) + ".");
    const unsigned char* sampleBytes = in.take(4 * (static_cast<size_t>(*n) + 1));
    auto r = in.int32();
    if (!r)
        return readError(in, path);
    if (*r < 0 || *r > kMaxRepetitions)
        return failure("The file " + path + " holds " + std::to_string(*r) +
                       " repetitions; a test holds 0 to " + std::to_string(kMaxRepetitions) + ".");
    const unsigned char* repetitionBytes = in.take(8 * static_cast<size_t>(*r));
    auto startTime = in.int32();
    if (!startTime)
        return readError(in, path);
    // The program never writes these; every figure of such a test would read "nan".
    if (!std::isfinite(*bodyMass) || !std::isfinite(*offset) || !std::isfinite(*gain))
        return failure("Incompatible data");

    s.name = std::move(*name);
    s.sex = static_cast<Sex>(*sex);
    s.height = *height;
    s.weight = *weight;
    s.comment1 = std::move(*c1);
    s.comment2 = std::move(*c2);
    s.comment3 = std::move(*c3);
    subject = std::move(s);

    test.kind = kind;
    test.bodyMass = *bodyMass;
    test.calibration = {*offset, *gain};
    test.sampleCount = *n;
    for (int32_t i = 0; i <= *n; ++i)
        test.samples[static_cast<size_t>(i)] = getInt32(sampleBytes + 4 * i);
    test.repetitions.count = *r;
    for (int32_t i = 0; i < *r; ++i) {
        test.repetitions.peak[static_cast<size_t>(i)] = getInt32(repetitionBytes + 8 * i);
        test.repetitions.mean[static_cast<size_t>(i)] = getInt32(repetitionBytes + 8 * i + 4);
    }
    test.startTime = *startTime;
    test.dataPresent = true;
    test.saved = true;
    test.resultsValid = false;
    // A power test in memory always has its whole-record series.
    if (test.kind == TestKind::Power)
        computeKinematics(test, 0, test.sampleCount, true);
    FileResult loaded{true, {}};
    loaded.used = in.position();
    return loaded;
}

bool startsAsDataFile(std::string_view bytes)
{
    constexpr std::string_view magic = kMagic;
    return bytes.size() > magic.size() && static_cast<unsigned char>(bytes[0]) == magic.size() &&
           bytes.substr(1, magic.size()) == magic;
}
