#include "gui/toolkit/text_codec.h"

#include <gtest/gtest.h>

TEST(TextCodec, RoundTripsEveryByte)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(toCp1252(fromCp1252(all)), all);
}

TEST(TextCodec, MapsTheWindowsCharactersAndReplacesTheRest)
{
    EXPECT_EQ(fromCp1252("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(toCp1252(QStringLiteral("M\u00fcller \u20ac")), "M\xfcller \x80");
    EXPECT_EQ(toCp1252(QStringLiteral("\u0141\u00f3d\u017a")), "?\xf3"
                                                               "d?");
    // One character outside the basic plane is one "?".
    EXPECT_EQ(toCp1252(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                         "b")),
              "a?b");
}

TEST(TextCodec, TheNearestSpellingOfANameHasNoQuestionMark)
{
    EXPECT_EQ(toCp1252Nearest(QStringLiteral("\u0141ucja \u017bak")), "Lucja Zak");
    EXPECT_EQ(toCp1252Nearest(QStringLiteral("Zo\u00eb O'Brien")), "Zo\xeb O'Brien");
    // Every Windows-1252 text comes back as it was.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(toCp1252Nearest(fromCp1252(all)), all);
}
