// The picture writer and the page painter's files: pictures in memory for the web view, and
// files that are replaced whole or not at all.

#include "gui/toolkit/page_pictures.h"
#include "gui/toolkit/picture_writer.h"

#include "temp_dir.h"

#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// A drawing of many colours and a text, so no format packs it into a few hundred bytes.
void drawSample(DrawSurface& s, const SurfaceRect& area)
{
    for (int32_t i = 0; i < 200; ++i) {
        s.selectPen({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
                     static_cast<uint8_t>(255 - i)});
        s.moveTo(area.left + i, area.top);
        s.lineTo(area.right - i, area.bottom);
    }
    s.selectPen(kRed);
    s.selectBrush(kRed);
    s.rectangle({20, 20, 60, 40});
    s.drawText("Jump height", {70, 10, 190, 40}, TextAlign::Left);
}

void drawSamplePage(DrawSurface& s, const SurfaceRect& printable, int page)
{
    s.rectangle({0, 0, printable.right, -300});
    s.drawText("Page " + std::to_string(page + 1), {100, -100, 1000, -200}, TextAlign::Left);
    for (int32_t i = 0; i < 300; ++i) {
        s.moveTo(i * 6, -400);
        s.lineTo(printable.right - i * 6, printable.bottom);
    }
}

TEST(PictureWriter, TheFormatComesFromTheExtension)
{
    const std::pair<const char*, std::optional<PictureFormat>> cases[] = {
        {"trend.png", PictureFormat::Png},
        {"TREND.PNG", PictureFormat::Png},
        {"a/b.Svg", PictureFormat::Svg},
        {"page.pdf", PictureFormat::Pdf},
        {"picture.bmp", std::nullopt},
        {".png", std::nullopt},
        {"png", std::nullopt},
        {"trend.png.txt", std::nullopt},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(pictureFormatOf(path), format) << path;
}

TEST(PictureWriter, PicturesInMemoryHoldTheDrawing)
{
    const QByteArray svg = pictureBytes(PictureFormat::Svg, 200, 100, drawSample);
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 200 100\""));
    EXPECT_TRUE(svg.contains("Jump height"));

    const QImage png = QImage::fromData(pictureBytes(PictureFormat::Png, 200, 100, drawSample));
    ASSERT_EQ(png.size(), QSize(200, 100));
    EXPECT_EQ(png.pixel(40, 30), qRgb(255, 0, 0));
    EXPECT_EQ(png.pixel(199, 0), qRgb(255, 255, 255)); // the white the drawing is made on

    // One page of the picture's size at 96 pixels an inch: 150 x 75 points.
    const QByteArray pdf = pictureBytes(PictureFormat::Pdf, 200, 100, drawSample);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdf.count("/Type /Page\n"), 1);
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 150.000000 75.000000]"));

    EXPECT_TRUE(pictureBytes(PictureFormat::Png, 0, 100, drawSample).isEmpty());
}

// While it lives, writes past limit bytes of a file fail (EFBIG) instead of stopping the
// process: a disk that fills up in the middle of a write, for root too.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t limit)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = limit;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return active_; }

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// The target cannot be replaced: rename(2) onto it fails even for root.
class ImmutableFile
{
  public:
    explicit ImmutableFile(std::string path) : path_(std::move(path))
    {
        active_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~ImmutableFile()
    {
        if (active_)
            [[maybe_unused]] const int undone = std::system(("chattr -i '" + path_ + "' 2>/dev/null").c_str());
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool active() const { return active_; }

  private:
    std::string path_;
    bool active_ = false;
};

std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

struct Writer
{
    const char* name;
    const char* file;
    std::function<bool(const std::string& path, std::string& error)> write;
};

const Writer kWriters[] = {
    {"PNG picture", "trend.png",
     [](const std::string& path, std::string& error) {
         return writePictureFile(path, 400, 300, drawSample, error);
     }},
    {"SVG picture", "trend.svg",
     [](const std::string& path, std::string& error) {
         return writePictureFile(path, 400, 300, drawSample, error);
     }},
    {"PDF picture", "trend.pdf",
     [](const std::string& path, std::string& error) {
         return writePictureFile(path, 400, 300, drawSample, error);
     }},
    {"PDF pages", "report.pdf",
     [](const std::string& path, std::string& error) {
         return writePageFile(path, 2, drawSamplePage, error);
     }},
    {"PNG page", "report.png",
     [](const std::string& path, std::string& error) {
         return writePageFile(path, 1, drawSamplePage, error);
     }},
};

TEST(PictureFiles, AFileIsReplacedWholeOrNotAtAll)
{
    constexpr rlim_t kLimit = 2048;
    const std::string previous = "the picture written before\n";
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        TempDir tmp("tensa42-picture");
        const std::string path = tmp.file(w.file);

        // Written over an older file, the new picture takes its place completely.
        writeFileBytes(path, previous);
        std::string error;
        ASSERT_TRUE(w.write(path, error)) << error;
        const std::string written = readFileBytes(path);
        ASSERT_GT(written.size(), kLimit); // else the limit below would not bite
        EXPECT_EQ(filesIn(tmp.path()), std::vector<std::string>{w.file});

        // The disk fills up in the middle: an error naming the file, the old one as it was and
        // nothing half written beside it.
        writeFileBytes(path, previous);
        {
            const FileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.active());
            error.clear();
            EXPECT_FALSE(w.write(path, error));
        }
        EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
        EXPECT_EQ(readFileBytes(path), previous);
        EXPECT_EQ(filesIn(tmp.path()), std::vector<std::string>{w.file});

        // The finished file cannot take the name.
        {
            const ImmutableFile immutable(path);
            if (immutable.active()) {
                error.clear();
                EXPECT_FALSE(w.write(path, error));
                EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
            }
        }
        EXPECT_EQ(readFileBytes(path), previous);
        EXPECT_EQ(filesIn(tmp.path()), std::vector<std::string>{w.file});

        // A folder that takes no new file (root writes into any folder).
        if (::geteuid() != 0) {
            std::filesystem::permissions(tmp.path(), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
            error.clear();
            EXPECT_FALSE(w.write(path, error));
            EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
            EXPECT_EQ(readFileBytes(path), previous);
            std::filesystem::permissions(tmp.path(), std::filesystem::perms::owner_all);
        }
    }
}

TEST(PictureFiles, OtherExtensionsAreRefusedWithoutAFile)
{
    TempDir tmp("tensa42-picture");
    std::string error;
    EXPECT_FALSE(writePictureFile(tmp.file("trend.bmp"), 100, 100, drawSample, error));
    EXPECT_NE(error.find(".png, .svg or .pdf"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(writePageFile(tmp.file("report.svg"), 1, drawSamplePage, error));
    EXPECT_NE(error.find(".pdf or .png"), std::string::npos) << error;
    EXPECT_TRUE(filesIn(tmp.path()).empty());
}

} // namespace
