/*
 * Tests the configuration file through saveConfiguration and loadConfiguration, then the
 * arithmetic that turns raw samples into a calibration or a body mass. The file tests save known
 * settings, inspect or damage the bytes, and load them into default objects, so a field that was
 * not taken over shows its default. The load result has two independent parts: ok can be true
 * together with messages, as for a foreign file, and false without any, as for a short one.
 */
#include "core/measurement/calibration.h"
#include "core/measurement/configuration.h"

#include "core/datafiles/byte_io.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Makes writes past a size fail with EFBIG, as a full disk would, for the life of the object.
struct FileSizeLimit
{
    // Without ignoring SIGXFSZ the process would be ended at the limit instead of seeing a failed
    // write. Lowering only the soft limit lets the destructor raise it again.
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit applies to the whole process, so the object should live only as long as the save
    // under test.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved); }
    rlimit saved{};
};

class ConfigurationFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = tmp.path();
        path = (dir / "tensa42.cfg").string();
    }

    std::string read() const { return readFileBytes(path); }
    void write(const std::string& bytes) const { writeFileBytes(path, bytes); }

    TempDir tmp;
    fs::path dir;
    std::string path;
};

// Values chosen away from the defaults, for example y1Quantity 4 instead of 0, y2Quantity 2
// instead of 3 and powerTestTime 8 instead of 5, so the tests can tell a loaded field from an
// untouched one.
AppSettings changedSettings()
{
    AppSettings s;
    s.forceGradientGraphics = GradientGraphics::Off;
    s.y1Quantity = 4;
    s.y2Quantity = 2;
    s.axes.set(Quantity::P, {-100, 6000, 500});
    s.forceTestLimit = 33;
    s.startForce = 150;
    s.repetitionMode = RepetitionMode::Repetitions;
    s.powerTestTime = 8;
    return s;
}

TEST_F(ConfigurationFile, SavesTheLayoutByteForByte)
{
    AppSettings settings = changedSettings();
    ASSERT_TRUE(saveConfiguration(path, settings, Calibration{103.5f, 0.4905f}));
    const std::string bytes = read();
    // 12 bytes of magic without a length byte, then 30 four-byte fields: 12 + 120 = 132.
    ASSERT_EQ(bytes.size(), 132u);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(bytes.substr(0, 12), "Tensa42_V1.0");
    EXPECT_EQ(getInt32(p + 12), 1);
    EXPECT_EQ(getFloat(p + 16), 103.5f);
    EXPECT_EQ(getFloat(p + 20), 0.4905f);
    EXPECT_EQ(getInt32(p + 24), 4);
    EXPECT_EQ(getInt32(p + 28), 2);
    // Three blocks of seven integers hold the axis minima from 32, the maxima from 60 and the
    // steps from 88. P has index 4 in each, so its minimum is at 32 + 16 = 48.
    EXPECT_EQ(getInt32(p + 32 + 4 * 4), -100); // P minimum
    EXPECT_EQ(getInt32(p + 32 + 5 * 4), 0);    // unused entries
    EXPECT_EQ(getInt32(p + 60 + 4 * 4), 6000);
    EXPECT_EQ(getInt32(p + 60 + 3 * 4), 50); // h maximum, default
    EXPECT_EQ(getInt32(p + 88 + 4 * 4), 500);
    EXPECT_EQ(getInt32(p + 116), 33);
    EXPECT_EQ(getInt32(p + 120), 150);
    EXPECT_EQ(getInt32(p + 124), 1);
    EXPECT_EQ(getInt32(p + 128), 8);
}

TEST_F(ConfigurationFile, RoundTripsWithoutMessagesAfterAWeightCalibration)
{
    ASSERT_TRUE(saveConfiguration(path, changedSettings(), Calibration{103.5f, 0.4905f}));
    AppSettings settings;
    Calibration calibration;
    const ConfigLoadResult r = loadConfiguration(path, settings, calibration);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(settings, changedSettings());
    EXPECT_EQ(calibration, (Calibration{103.5f, 0.4905f}));
}

TEST_F(ConfigurationFile, MessagesOfAFirstStartASecondStartAndAForeignFile)
{
    AppSettings settings;
    Calibration calibration;
    ConfigLoadResult r = loadConfiguration(path, settings, calibration);
    EXPECT_FALSE(r.ok);
    // The message names only the file, not its directory, although the full path was passed in.
    EXPECT_EQ(r.messages,
              std::vector<std::string>{"Error opening file 'tensa42.cfg' make new calibration!"});
    EXPECT_EQ(calibration, Calibration{});

    // Saving the default calibration makes the file readable but still uncalibrated, so the second
    // start succeeds and keeps warning.
    ASSERT_TRUE(saveConfiguration(path, settings, calibration)); // written at exit
    r = loadConfiguration(path, settings, calibration);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{"Warning - make new calibration!"});

    // Has the full 132 bytes, so only the different magic can be the reason for turning it down.
    write("Tensa42_V2.0" + std::string(120, '\x01'));
    r = loadConfiguration(path, settings, calibration);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages,
              (std::vector<std::string>{"Warning - make new calibration!", "Incompatible data"}));
    EXPECT_EQ(settings, AppSettings{});
}

TEST_F(ConfigurationFile, AShortBlockKeepsWholeFieldsOnlyAndGivesNoMessage)
{
    ASSERT_TRUE(saveConfiguration(path, changedSettings(), Calibration{103.5f, 0.5f}));
    const std::string full = read();
    struct Case
    {
        size_t size;
        int32_t y1, y2, forceTestLimit;
        float offset, gain;
    };
    // Offset lies at 16 to 19, gain at 20 to 23, y1 at 24, y2 at 28 and forceTestLimit at 116.
    // With 30 bytes y1 is complete and becomes 4, while y2 has two of its four bytes and stays 3.
    const Case cases[] = {
        {18, 0, 3, 10, 100.0f, 1.0f},  // inside the offset: neither changes
        {22, 0, 3, 10, 103.5f, 1.0f},  // inside the gain: offset kept whole, gain untouched
        {30, 4, 3, 10, 103.5f, 0.5f},  // inside the axis block: y2 half-arrived
        {118, 4, 2, 10, 103.5f, 0.5f}, // inside forceTestLimit
        {131, 4, 2, 33, 103.5f, 0.5f}, // one byte short of the end
    };
    for (const Case& c : cases) {
        write(full.substr(0, c.size));
        AppSettings settings;
        Calibration calibration;
        const ConfigLoadResult r = loadConfiguration(path, settings, calibration);
        EXPECT_FALSE(r.ok) << c.size;
        EXPECT_TRUE(r.messages.empty()) << c.size;
        EXPECT_EQ(settings.y1Quantity, c.y1) << c.size;
        EXPECT_EQ(settings.y2Quantity, c.y2) << c.size;
        EXPECT_EQ(settings.forceTestLimit, c.forceTestLimit) << c.size;
        EXPECT_EQ(calibration.offset, c.offset) << c.size;
        EXPECT_EQ(calibration.gain, c.gain) << c.size;
        // The last field, at 128 to 131, is incomplete in every case, even with 131 bytes, so its
        // default of 5 remains.
        EXPECT_EQ(settings.powerTestTime, 5) << c.size;
    }
}

TEST_F(ConfigurationFile, ACalibrationNoPlateCanHaveIsTreatedAsAForeignFile)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Calibration stored;
        size_t size; // bytes of the file kept
    };
    // The last case keeps 22 bytes: the offset is complete and not a number, the gain is cut. A
    // short file alone would give ok false and no message, so this shows that the value check
    // still applies and takes precedence.
    const Case cases[] = {
        {"huge gain", {103.5f, 1e30f}, 132},
        {"huge negative gain", {103.5f, -3.9e25f}, 132},
        {"infinite gain", {103.5f, inf}, 132},
        {"gain not a number", {103.5f, nan}, 132},
        {"huge offset", {1e10f, 0.5f}, 132},
        {"infinite offset", {-inf, 0.5f}, 132},
        {"offset not a number, file ends in the gain", {nan, 0.5f}, 22},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(saveConfiguration(path, changedSettings(), c.stored));
        write(read().substr(0, c.size));
        AppSettings settings;
        Calibration calibration;
        const ConfigLoadResult r = loadConfiguration(path, settings, calibration);
        EXPECT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.messages, (std::vector<std::string>{"Warning - make new calibration!",
                                                        "Incompatible data"}))
            << c.what;
        // The settings in the file were valid, yet they are dropped together with the calibration,
        // so nothing of such a file is used.
        EXPECT_EQ(settings, AppSettings{}) << c.what;
        EXPECT_EQ(calibration, Calibration{}) << c.what;
    }
}

// The counterpart of the previous test: the limits on offset and gain must not turn down a
// calibration that can really occur. The largest gain here is 200 * 9.81 / 0.05 = 39240, and a
// gain of zero must pass without a message too.
TEST_F(ConfigurationFile, EveryCalibrationTheDialogCanMakeIsKept)
{
    // 200 kg on a mean of one count in twenty; a negative weight; an offset of 4095.
    for (const Calibration c :
         {Calibration{4095.0f, 200.0f * 9.81f / 0.05f}, Calibration{0.0f, -200.0f * 9.81f / 0.05f},
          Calibration{-0.0f, 0.0f}}) {
        ASSERT_TRUE(saveConfiguration(path, changedSettings(), c));
        AppSettings settings;
        Calibration calibration;
        const ConfigLoadResult r = loadConfiguration(path, settings, calibration);
        EXPECT_TRUE(r.messages.empty()) << c.gain;
        EXPECT_EQ(calibration, c);
    }
}

TEST_F(ConfigurationFile, AFailedSaveKeepsThePreviousFile)
{
    ASSERT_TRUE(saveConfiguration(path, changedSettings(), Calibration{103.5f, 0.5f}));
    const std::string before = read();
    {
        // The disk "fills up" after 100 bytes: the write fails half-way.
        FileSizeLimit limit(100);
        EXPECT_FALSE(saveConfiguration(path, AppSettings{}, Calibration{}));
    }
    EXPECT_EQ(read(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
        << "no temporary file is left behind";
}

// Works through calibrationMean, gainFromWeight and bodyMassFromSamples with figures that can be
// followed by hand.
TEST(CalibrationArithmetic, FiguresOfAnOffsetAWeightAndABodyMass)
{
    std::array<int32_t, 100> run{};
    // A single 999 counted by mistake would move the mean of the twenty samples from 10 to 29 well
    // away from 103.
    run.fill(999); // samples 0..9 and 30.. are not part of the mean
    for (int i = 10; i < 30; ++i)
        run[static_cast<size_t>(i)] = 103;
    EXPECT_EQ(calibrationMean(run.data()), 103.0f);

    // Ten values of 501 and ten of 499 average to exactly 500, which allows an exact comparison.
    for (int i = 10; i < 30; ++i)
        run[static_cast<size_t>(i)] = 500 + (i % 2 == 0 ? 1 : -1);
    const float mean = calibrationMean(run.data());
    EXPECT_EQ(mean, 500.0f);
    // 25 kg weigh 25 * 9.81 = 245.25 N; divided by 500 counts that gives 0.4905 N per count. The
    // third argument is the previous gain, returned only when the mean is zero and the division is
    // impossible.
    EXPECT_NEAR(gainFromWeight(25.0f, mean, 1.0f), 0.4905f, 1e-7);
    EXPECT_EQ(gainFromWeight(25.0f, 0.0f, 0.7f), 0.7f) << "only zeros keep the previous gain";

    std::vector<int32_t> body(2020, 1400);
    // This zero must stay out of the mean: 1400 * 0.5 / 9.81 is 71.3558, and counting it even
    // among all 2020 samples would lower the result by about 0.035, far more than the tolerance.
    body[5] = 0;
    EXPECT_NEAR(bodyMassFromSamples(body.data(), 0.5f), 71.3558f, 1e-3);
}

} // namespace
