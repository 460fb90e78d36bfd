// The nearest Windows-1252 spelling of a name for a data file: never a question mark.

#include "core/datafiles/cp1252.h"

#include <gtest/gtest.h>

struct SpellingCase
{
    const char* utf8;
    const char* nearest; // UTF-8 of the Windows-1252 result
};

class NearestSpelling : public ::testing::TestWithParam<SpellingCase>
{
};

TEST_P(NearestSpelling, KeepsWhatTheCodePageHasAndSpellsTheRest)
{
    const SpellingCase& c = GetParam();
    const std::string expected = cp1252FromUtf8(c.nearest);
    EXPECT_EQ(cp1252NearestFromUtf8(c.utf8), expected);
    const std::string back = utf8FromCp1252(cp1252NearestFromUtf8(c.utf8));
    EXPECT_EQ(back.find('?'), std::string(c.utf8).find('?'));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NearestSpelling,
    ::testing::Values(SpellingCase{"Łucja Żak", "Lucja Zak"},
                      SpellingCase{"Zoë O'Brien", "Zoë O'Brien"},         // all in the code page
                      SpellingCase{"Zoe\xcc\x88 O'Brien", "Zoë O'Brien"}, // decomposed
                      SpellingCase{"Ngô Thị Ệ", "Ngô Thi Ê"},             // the mark it has stays
                      SpellingCase{"Şükrü Öztürk", "Sükrü Öztürk"},
                      SpellingCase{"Ðorđe Đoković", "Ðorde Dokovic"},
                      SpellingCase{"Дмитрий Щукин", "Dmitriy Shchukin"},
                      SpellingCase{"Ελένη", "Eleni"}, SpellingCase{"ﬁnn Ａ", "finn A"},
                      SpellingCase{"李娜 Li", " Li"}, // no spelling: left out
                      SpellingCase{"Mia 🏃", "Mia "},  // outside the basic plane
                      SpellingCase{"What?", "What?"}, // a real question mark stays
                      SpellingCase{"bad\xff byte", "bad byte"}));

TEST(NearestSpelling, TheUtf16FormGivesTheSame)
{
    EXPECT_EQ(cp1252NearestFromUtf16(u"Łucja Żak"), "Lucja Zak");
    EXPECT_EQ(cp1252NearestFromUtf16(u"Mia \U0001F3C3"), "Mia ");
    // Only the exact conversion has the question mark.
    EXPECT_EQ(cp1252FromUtf16(u"Łucja"), "?ucja");
}
