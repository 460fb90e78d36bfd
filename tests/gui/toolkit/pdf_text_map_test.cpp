// A PDF's text holds every character drawn, those beyond U+FFFF (emoji) too, read back by
// pdftotext from files the page painter writes.

#include "gui/toolkit/page_pictures.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string pdfText(const std::string& pdf)
{
    std::string out;
    if (std::FILE* p = ::popen(("pdftotext -raw '" + pdf + "' - 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
            out.append(buffer.data(), n);
        ::pclose(p);
    }
    return out;
}

std::string bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PdfTextMap, CharactersBeyondTheBmpReadBackAsDrawn)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<std::string>> pages; // lines of text a page
    };
    const Case cases[] = {
        {"an emoji in a name", {{"Rita 🏃"}}},
        {"two emoji of one font, the second drawn first on a later page",
         {{"Łucja Żak 😀", "李小龍"}, {"🏃 and 😀 again", "Zoë"}}},
        {"an emoji beside a Chinese name", {{"李小龍 🏃🏃"}}},
        {"none", {{"Anna Berg", "Łucja Żak"}}},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string pdf = dir.file("page" + std::to_string(++n) + ".pdf");
        std::string error;
        ASSERT_TRUE(writePageFile(
            pdf, static_cast<int>(c.pages.size()),
            [&](DrawSurface& s, const SurfaceRect& area, int page) {
                int32_t y = area.top;
                for (const std::string& line : c.pages[static_cast<size_t>(page)]) {
                    s.drawUtf8Text(line, {area.left, y, area.right, y - 60}, TextAlign::Left);
                    y -= 80;
                }
            },
            error))
            << error;
        const std::string text = pdfText(pdf);
        for (const auto& lines : c.pages)
            for (const std::string& line : lines)
                EXPECT_NE(text.find(line + "\n"), std::string::npos)
                    << c.what << ": " << line << "\n"
                    << text;
        EXPECT_EQ(text.find("Error"), std::string::npos) << c.what << "\n" << text;
        // Only what needs it gets an update; the rest is the file as Qt wrote it.
        const std::string file = bytes(pdf);
        const bool beyond = std::string(c.what) != "none";
        EXPECT_EQ(file.find("%%EOF") != file.rfind("%%EOF"), beyond) << c.what;
    }
}

} // namespace
