#include "gui/toolkit/data_exchange.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

TEST(DialogParsing, IntegersAsTheStandardExchangeReadsThem)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"131", true, 131},
        {"  -3 ", true, -3},
        {"+7", true, 7},
        {"", false, 0},
        {" ", false, 0},
        {"12a", false, 0},
        {"a12", false, 0},
        {"1 2", false, 0},
        {"-", false, 0},
        {"1.5", false, 0},
        {"99999999999", true, 2147483647},
        {"-99999999999", true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(parseDialogInteger(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(DialogParsing, NumbersFollowTheUsersDecimalSeparator)
{
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    double v = 0.0;
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(parseDialogNumber(QStringLiteral(" 25.5 "), v));
    EXPECT_DOUBLE_EQ(v, 25.5);
    EXPECT_FALSE(parseDialogNumber(QStringLiteral("25kg"), v));
    EXPECT_FALSE(parseDialogNumber(QStringLiteral(""), v));
    EXPECT_EQ(formatDialogNumber(25.0f), "25");
    EXPECT_EQ(formatDialogNumber(0.4905f), "0.4905");
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_TRUE(parseDialogNumber(QStringLiteral("25,5"), v));
        EXPECT_DOUBLE_EQ(v, 25.5);
        EXPECT_EQ(formatDialogNumber(0.4905f), "0,4905");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}
