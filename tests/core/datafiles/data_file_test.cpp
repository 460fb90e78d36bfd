/*
 * Checks saveTestFile and loadTestFile against exact bytes, exact sizes and refusals. Typically a
 * test builds a record with forceTest, saves it to the fixture's path and takes the raw bytes
 * back, then compares them, loads them into another record, or damages them and writes them out
 * again before loading. A refused load must leave the record and the SubjectInfo untouched, and a
 * failed save must leave the old file and the saved flag alone. Offsets used here follow the file
 * order: magic, name, sex, height, weight, comments, body mass, offset, gain, N, samples, R,
 * repetitions, start time.
 */
#include "core/datafiles/byte_io.h"
#include "core/datafiles/data_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// GoogleTest constructs a new fixture object for each test, so each has its own TempDir and starts
// without test.t42. The failed save test relies on this when it expects exactly one directory
// entry.
class DataFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = tmp.path();
        path = (dir / "test.t42").string();
    }

    std::string read() const { return readFileBytes(path); }
    void write(const std::string& bytes) const { writeFileBytes(path, bytes); }

    TempDir tmp;
    fs::path dir;
    std::string path;
};

// Every value depends on its index, so a shifted or dropped entry shows up in a comparison.
// Neither argument is checked: n must not exceed kMaxSamples and r must fit the repetition tables.
std::unique_ptr<TestRecord> forceTest(int32_t n, int32_t r)
{
    auto t = std::make_unique<TestRecord>();
    t->sampleCount = n;
    // Runs to n inclusive because the file stores N + 1 samples; for n = 50 the last one is
    // samples[50] = 347.
    for (int32_t i = 0; i <= n; ++i)
        t->samples[static_cast<size_t>(i)] = i * 7 - 3;
    t->repetitions.count = r;
    for (int32_t i = 0; i < r; ++i) {
        t->repetitions.peak[static_cast<size_t>(i)] = 1000 + i;
        t->repetitions.mean[static_cast<size_t>(i)] = 500 + i;
    }
    t->bodyMass = 71.25f;
    t->calibration = {103.5f, 0.4905f};
    t->startTime = 1765800000;
    // Cleared so that a test can see a successful save or load set it.
    t->saved = false;
    return t;
}

// The name holds 0xfc, a Windows-1252 byte above ASCII, and the last comment holds quotation
// marks, so the round trip covers both as well as an empty comment.
SubjectInfo someone()
{
    return {"Mia M\xfcller", Sex::Female, 34, 172, 61, "left leg", "", "after \"warm-up\""};
}

TEST_F(DataFile, SizesOfTheLayout)
{
    struct Case
    {
        int32_t n, r;
        size_t size;
    };
    // The fixed part is 57 bytes, including the one sample stored when N is 0. Each further sample
    // adds 4 bytes and each repetition 8, so 5000 and 3 give 57 + 20000 + 24 = 20081.
    for (const Case c : {Case{0, 0, 57}, Case{5000, 3, 20081}}) {
        auto t = forceTest(c.n, c.r);
        ASSERT_TRUE(saveTestFile(path, SubjectInfo{}, *t).ok);
        EXPECT_EQ(read().size(), c.size);
        EXPECT_EQ(t->saved, true);
    }
}

// Pins the byte order and the defaults of a fresh record, which a round trip alone would miss if
// writer and reader changed together.
TEST_F(DataFile, EmptyTestByteForByte)
{
    auto t = std::make_unique<TestRecord>();
    // Four different bytes, so a wrong byte order cannot pass; the file ends in 04 03 02 01.
    t->startTime = 0x01020304;
    ASSERT_TRUE(saveTestFile(path, SubjectInfo{}, *t).ok);
    // The first byte, 0x0c, is the length 12 of the magic. Pieces with embedded zeros are built
    // with an explicit length, since a plain literal would stop at its first zero.
    std::string expected = "\x0cTensa42_V1.0";
    expected += '\0';                                                // name
    expected += std::string("\x01\0\0\0", 4) + std::string(8, '\0'); // sex 1, height, weight
    expected += std::string(3, '\0');                                // comments
    expected += std::string(4, '\0');                                // body mass 0
    expected += std::string("\0\0\xc8\x42", 4);                      // offset 100.0
    expected += std::string("\0\0\x80\x3f", 4);                      // gain 1.0
    expected += std::string(4 + 4 + 4, '\0');                        // N, one sample, R
    expected += "\x04\x03\x02\x01";
    EXPECT_EQ(read(), expected);
}

TEST_F(DataFile, RoundTripKeepsEverythingButTheAge)
{
    auto t = forceTest(5000, 3);
    ASSERT_TRUE(saveTestFile(path, someone(), *t).ok);

    auto loaded = std::make_unique<TestRecord>();
    SubjectInfo subject;
    // The file has no age field, so the loader must leave the caller's 52 in place instead of
    // bringing back the 34 that someone() had when saving.
    subject.age = 52;
    const FileResult r = loadTestFile(path, loaded->kind, subject, *loaded);
    ASSERT_TRUE(r.ok) << r.message;
    SubjectInfo expected = someone();
    expected.age = 52;
    EXPECT_EQ(subject, expected);
    EXPECT_EQ(loaded->sampleCount, 5000);
    // Compares 5001 values, so the sample at index N is covered too.
    EXPECT_TRUE(std::equal(t->samples.begin(), t->samples.begin() + 5001, loaded->samples.begin()));
    EXPECT_EQ(loaded->repetitions.count.load(), 3);
    EXPECT_EQ(loaded->repetitions.peak[2].load(), 1002);
    EXPECT_EQ(loaded->repetitions.mean[2].load(), 502);
    EXPECT_EQ(loaded->bodyMass, 71.25f);
    EXPECT_EQ(loaded->calibration, (Calibration{103.5f, 0.4905f}));
    EXPECT_EQ(loaded->startTime, 1765800000);
    EXPECT_EQ(loaded->dataPresent, true);
    EXPECT_EQ(loaded->saved, true);
    // Analysis results are not stored in the file, so a loaded record must not claim to have them.
    EXPECT_EQ(loaded->resultsValid, false);
}

// The sample table needs kMaxSamples + 1 entries, because a full recording also uses index
// kMaxSamples. Shrinking it by one would put this last value outside the array.
TEST_F(DataFile, AFullRecordingKeepsTheValueAtIndexN)
{
    auto t = forceTest(kMaxSamples, 0);
    ASSERT_TRUE(saveTestFile(path, SubjectInfo{}, *t).ok);
    EXPECT_EQ(read().size(), 57u + 4u * kMaxSamples);
    auto loaded = std::make_unique<TestRecord>();
    SubjectInfo subject;
    ASSERT_TRUE(loadTestFile(path, loaded->kind, subject, *loaded).ok);
    EXPECT_EQ(loaded->samples[kMaxSamples], kMaxSamples * 7 - 3);
}

TEST_F(DataFile, CountedStringPrefixes)
{
    struct Case
    {
        size_t length;
        std::string prefix;
    };
    // Lengths on both sides of each switch to a longer prefix. Up to 254 one byte is enough; from
    // 255 an 0xff is followed by 16 bits. 65534 already needs the 32-bit form, because 0xfffe in
    // the 16-bit place marks a wide string.
    const Case cases[] = {
        {254, "\xfe"},
        {255, std::string("\xff\xff\x00", 3)},
        {65533, "\xff\xfd\xff"},
        {65534, std::string("\xff\xff\xff\xfe\xff\x00\x00", 7)},
    };
    for (const Case& c : cases) {
        SubjectInfo s;
        s.name = std::string(c.length, 'x');
        auto t = forceTest(0, 0);
        ASSERT_TRUE(saveTestFile(path, s, *t).ok);
        const std::string bytes = read();
        // The name field starts at 13, after the length byte and the 12 characters of the magic.
        EXPECT_EQ(bytes.substr(13, c.prefix.size()), c.prefix) << c.length;
        SubjectInfo back;
        ASSERT_TRUE(loadTestFile(path, t->kind, back, *t).ok) << c.length;
        EXPECT_EQ(back.name, s.name) << c.length;
    }
}

// The bytes after the magic of a valid empty test with a given name field.
std::string afterName()
{
    // Yields 43 bytes; with 13 for the magic and 1 for an empty name that makes the 57 of an empty
    // test. The last four integers are N, its single sample, R and the start time.
    std::string b;
    for (int32_t v : {1, 0, 0})
        putInt32(b, v);
    b += std::string(3, '\0');
    for (float f : {0.0f, 100.0f, 1.0f})
        putFloat(b, f);
    for (int32_t v : {0, 0, 0, 0})
        putInt32(b, v);
    return b;
}

TEST_F(DataFile, ReaderAcceptsTheWideAndTheLongForms)
{
    struct Case
    {
        const char* what;
        std::string magic, name;
        bool ok;
        std::string expectedName;
    };
    // The wide form is ff fe ff, then a count of characters, not bytes, then two bytes for each
    // character, low byte first.
    std::string wideMagic("\xff\xfe\xff\x0c", 4);
    for (char c : std::string("Tensa42_V1.0")) {
        wideMagic += c;
        wideMagic += '\0';
    }
    const std::string plainMagic = "\x0cTensa42_V1.0";
    // In the wide name ac 20 is U+20AC, which becomes byte 0x80, and 2b 4e is U+4E2B, which has no
    // Windows-1252 code and becomes a question mark. The literal is split after \x03 because the A
    // would otherwise be read as another hex digit. The 64-bit length follows seven ff bytes; 00
    // 00 00 80 in its low half is 2147483648, one more than 31 bits can hold.
    const Case cases[] = {
        {"wide magic", wideMagic, std::string(1, '\0'), true, ""},
        {"wide name with a euro sign and a CJK character", plainMagic,
         std::string("\xff\xfe\xff\x03"
                     "A\0\xac\x20\x2b\x4e",
                     10),
         true, "A\x80?"},
        {"64-bit length", plainMagic,
         std::string("\xff\xff\xff\xff\xff\xff\xff\x02\0\0\0\0\0\0\0Jo", 17), true, "Jo"},
        {"64-bit length beyond 31 bits", plainMagic,
         std::string("\xff\xff\xff\xff\xff\xff\xff\0\0\0\x80\0\0\0\0", 15), false, ""},
    };
    for (const Case& c : cases) {
        write(c.magic + c.name + afterName());
        auto t = std::make_unique<TestRecord>();
        SubjectInfo s;
        const FileResult r = loadTestFile(path, t->kind, s, *t);
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.message;
        if (c.ok) {
            EXPECT_EQ(s.name, c.expectedName) << c.what;
        }
    }
}

TEST_F(DataFile, RefusedFilesLeaveTheTestInMemoryAsItWas)
{
    auto saved = forceTest(100, 2);
    ASSERT_TRUE(saveTestFile(path, someone(), *saved).ok);
    const std::string good = read();

    struct Case
    {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // Found by counting back from the end, so it does not depend on the lengths of the name and
    // comments. With n = 100 there are 101 samples, and two repetitions take 16 bytes.
    const size_t nAt = good.size() - 4 - 16 - 4 - 4 * 101 - 4; // start, reps, R, samples, N
    std::string tooManySamples = good;
    tooManySamples.replace(nAt, 4, std::string("\x49\xee\x00\x00", 4)); // 61001
    std::string negativeSamples = good;
    negativeSamples.replace(nAt, 4, std::string("\xff\xff\xff\xff", 4));
    std::string tooManyReps = good;
    tooManyReps.replace(good.size() - 4 - 16 - 4, 4, std::string("\x1a\0\0\0", 4)); // 26
    std::string wrongCase = good;
    // Index 0 is the length byte, so index 1 is the first letter of the magic.
    wrongCase[1] = 't';
    // Body mass, offset and gain precede N; no valid file holds one that is not finite.
    auto withFloat = [&](size_t at, const char* bytes) {
        std::string b = good;
        b.replace(at, 4, std::string(bytes, 4));
        return b;
    };
    const std::string massNaN = withFloat(nAt - 12, "\x00\x00\xc0\x7f");
    const std::string offsetInf = withFloat(nAt - 8, "\x00\x00\x80\x7f");
    const std::string gainMinusInf = withFloat(nAt - 4, "\x00\x00\x80\xff");
    const std::string pastEnd = "An attempt was made to access " + path + " past its end.";
    // An empty message means that any non-empty text will do. The first cut, at 16 bytes, leaves
    // the 13 of the magic, the name's length byte and two of its letters. Cutting 100 bytes
    // reaches the samples, because only 24 bytes follow them.
    const Case cases[] = {
        {"magic in another case", wrongCase, "Incompatible data"},
        {"body mass not a number", massNaN, "Incompatible data"},
        {"infinite offset", offsetInf, "Incompatible data"},
        {"gain of minus infinity", gainMinusInf, "Incompatible data"},
        {"ends inside the name", good.substr(0, 16), pastEnd},
        {"ends inside the samples", good.substr(0, good.size() - 100), pastEnd},
        {"ends inside the start time", good.substr(0, good.size() - 2), pastEnd},
        {"more samples than the table", tooManySamples, ""},
        {"negative sample count", negativeSamples, ""},
        {"more repetitions than the table", tooManyReps, ""},
    };
    for (const Case& c : cases) {
        write(c.bytes);
        // Differs from the saved record in sample count, repetitions and saved flag, so a partial
        // load into it would show.
        auto t = forceTest(50, 1);
        // A marker far beyond the 50 samples in use, which also catches a loader that clears or
        // fills the rest of the table before refusing.
        t->samples[kMaxSamples] = 4242;
        SubjectInfo s;
        s.name = "before";
        // Opened as a power test: a refused file keeps the force test's kind.
        const FileResult r = loadTestFile(path, TestKind::Power, s, *t);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(t->kind, TestKind::Force) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(r.message, c.message) << c.what;
        } else {
            EXPECT_FALSE(r.message.empty()) << c.what;
        }
        EXPECT_EQ(s.name, "before") << c.what;
        EXPECT_EQ(t->sampleCount, 50) << c.what;
        EXPECT_EQ(t->samples[50], 347) << c.what;
        EXPECT_EQ(t->samples[kMaxSamples], 4242) << c.what;
        EXPECT_EQ(t->repetitions.count.load(), 1) << c.what;
        EXPECT_EQ(t->saved, false) << c.what;
    }

    auto t = forceTest(50, 1);
    SubjectInfo s;
    // The message stays the program's own; the reason comes with it for whoever shows more.
    const FileResult missing = loadTestFile((dir / "missing.t42").string(), t->kind, s, *t);
    EXPECT_EQ(missing.message, "Error opening file");
    EXPECT_EQ(missing.error, ENOENT);
    // On Linux a directory can be opened for reading and fails only at the read with EISDIR, yet
    // the message must be the same as for a missing file.
    const FileResult folder = loadTestFile(dir.string(), t->kind, s, *t);
    EXPECT_EQ(folder.message, "Error opening file");
    EXPECT_EQ(folder.error, EISDIR);
}

// Tries every length from 0 to one byte short of the whole file, so each field is cut at each of
// its bytes, and the SubjectInfo must still equal a default one.
TEST_F(DataFile, EveryTruncationIsRefused)
{
    auto saved = forceTest(3, 2);
    ASSERT_TRUE(saveTestFile(path, someone(), *saved).ok);
    const std::string good = read();
    for (size_t size = 0; size < good.size(); ++size) {
        write(good.substr(0, size));
        auto t = std::make_unique<TestRecord>();
        SubjectInfo s;
        EXPECT_FALSE(loadTestFile(path, t->kind, s, *t).ok) << size;
        EXPECT_EQ(s, SubjectInfo{}) << size;
    }
}

TEST_F(DataFile, MutatedFilesNeverReachBeyondTheTables)
{
    // Random corruption of a valid file: every load either succeeds within the tables or
    // refuses; the sanitizer builds turn any stray access into a failure.
    auto saved = forceTest(40, 3);
    ASSERT_TRUE(saveTestFile(path, someone(), *saved).ok);
    const std::string good = read();
    // The fixed seed makes a failing round repeat exactly on the next run.
    std::mt19937 random(42);
    // One record serves all 500 rounds, so a load also meets whatever an earlier accepted file
    // left in it.
    auto t = std::make_unique<TestRecord>();
    for (int round = 0; round < 500; ++round) {
        std::string bytes = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        // About a quarter of the rounds also cut the file; the remainder is less than the size, so
        // the file really gets shorter.
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        write(bytes);
        SubjectInfo s;
        const FileResult r = loadTestFile(path, t->kind, s, *t);
        if (r.ok) {
            EXPECT_GE(t->sampleCount, 0);
            EXPECT_LE(t->sampleCount, kMaxSamples);
            EXPECT_LE(t->repetitions.count.load(), kMaxRepetitions);
        }
    }
}

TEST_F(DataFile, AFailedSaveKeepsThePreviousFileAndTheFlag)
{
    auto t = forceTest(5000, 0);
    ASSERT_TRUE(saveTestFile(path, someone(), *t).ok);
    const std::string before = read();
    // The first save set the flag, so it is cleared here to show that the failing save does not
    // set it.
    t->saved = false;
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Only the soft limit is lowered, so the old value can be put back without privileges. It
    // holds for the whole process, hence the restore straight after the save.
    limit.rlim_cur = 1000; // the disk "fills up" half-way through the samples
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Saves an empty SubjectInfo over someone()'s, so even a partly replaced file would differ
    // from the bytes kept in before.
    const FileResult r = saveTestFile(path, SubjectInfo{}, *t);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "File Save Error");
    EXPECT_EQ(r.error, EFBIG);
    EXPECT_EQ(t->saved, false);
    EXPECT_EQ(read(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
        << "no temporary file is left behind";

    const FileResult noFolder =
        saveTestFile((dir / "no-such-dir" / "x.t42").string(), SubjectInfo{}, *t);
    EXPECT_EQ(noFolder.message, "File Save Error");
    EXPECT_EQ(noFolder.error, ENOENT);
}

} // namespace
