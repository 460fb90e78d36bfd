// Texts from data files on their way into the database: what is cleaned away, which names are
// one athlete, and what a search finds.

#include "store/athlete_names.h"
#include "store/recording_sidecar.h"
#include "store/store_text.h"
#include "temp_dir.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(StoreText, ControlCharactersLeaveNamesAndKeys)
{
    struct Case
    {
        QString raw;
        QString clean; // as stored
        const char* why;
    };
    const Case cases[] = {
        {QString::fromUtf8("Mia\0Roth", 8), QStringLiteral("Mia Roth"), "a NUL"},
        {QStringLiteral("Mia\nRoth"), QStringLiteral("Mia Roth"), "a newline"},
        {QStringLiteral("Name\r\nInjected: yes"), QStringLiteral("Name Injected: yes"),
         "a line end, then one space"},
        {QStringLiteral("\x1b[31mRed\x1b[0m"), QStringLiteral("[31mRed [0m"), "an escape"},
        {QStringLiteral("  Zoë \t O'Brien "), QStringLiteral("Zoë O'Brien"), "spaces, a tab"},
        {QString::fromUtf8("Ann\u202Ea"), QStringLiteral("Anna"), "a bidirectional override"},
        {QString::fromUtf8("Bo\u0085b"), QStringLiteral("Bo b"), "a C1 control"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cleanName(c.raw), c.clean) << c.why;
        EXPECT_EQ(nameKey(c.raw), c.clean.toCaseFolded()) << c.why;
    }
    // A newline between two words is a space: the same athlete, never a new one.
    EXPECT_EQ(nameKey(QStringLiteral("Mia\nRoth")), nameKey(QStringLiteral("Mia Roth")));
    EXPECT_EQ(nameKey(QStringLiteral(" mia   ROTH")), nameKey(QStringLiteral("Mia Roth")));
}

TEST(StoreText, SearchIgnoresCaseAccentsAndPunctuation)
{
    struct Case
    {
        const char* name;
        const char* typed;
        bool found;
    };
    const Case cases[] = {
        {"Zoë O'Brien", "zoe", true},
        {"Zoë O'Brien", "obrien", true},
        {"Zoë O'Brien", "ZOE OBRIEN", true},
        {"Zoë O'Brien", "o'brien", true},
        {"Søren Ærø", "soren aero", true},
        {"Anna Berg-Holm", "berg-h", true},
        {"Anna Berg-Holm", "bergh", true},
        {"Łukasz Straße", "lukasz strasse", true},
        {"Łucja Żak", "lucja zak", true},
        {"Ġorġ Ħabib", "gorg habib", true},
        {"Ŀuís Ŧoni", "luis toni", true},
        {"Zoë O'Brien", "zoey", false},
        {"Robert'); DROP TABLE athletes;--", "');", true}, // punctuation alone: literally
        {"Robert'); DROP TABLE athletes;--", "%", false},
        {"Robert'); DROP TABLE athletes;--", "_", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchMatches(QString::fromUtf8(c.name), QString::fromUtf8(c.typed)), c.found)
            << c.name << " / " << c.typed;
    EXPECT_EQ(searchKey(QString::fromUtf8("Zoë  O'Brien")), QStringLiteral("zoe obrien"));
}

// Stored athletes keep the search keys of the rules they were stored by: a change of the rules
// (letters, folding) needs a schema step that re-keys them (store_schema.cpp's rekeySearch), and
// with it a new fingerprint here.
TEST(StoreText, TheSearchKeysRulesChangeOnlyWithAStepThatReKeysTheDatabase)
{
    QCryptographicHash keys(QCryptographicHash::Sha256);
    // The Latin letters, whose decompositions and cases Unicode keeps stable.
    for (const auto& [first, last] : {std::pair{0x20u, 0x24Fu}, std::pair{0x1E00u, 0x1EFFu}})
        for (char32_t c = first; c <= last; ++c)
            keys.addData(searchKey(QString::fromUcs4(&c, 1)).toUtf8() + '\n');
    EXPECT_EQ(keys.result().toHex().toStdString(),
              "6c6c6aa6d3630930c92e8e5c53f5a416ee07629ea1682cc6ccef85385d7edad0")
        << "the search key's rules changed: add a schema step that calls rekeySearch";
}

TEST(RecordingSidecar, IsUsedOnlyWhileItsContentMatches)
{
    TempDir dir("tensa42-sidecar");
    const QString data = QString::fromStdString(dir.file("jump.v42"));
    writeFileBytes(data.toStdString(), "recording one");
    RecordingSidecar facts;
    facts.testType = TestType::Drop;
    facts.boxHeightM = 0.4;
    facts.athleteUid = QStringLiteral("3f0e8c2a-0000-4000-8000-000000000001");
    facts.athleteName = QString::fromUtf8("Łucja Zoë");
    QString error;
    ASSERT_TRUE(writeRecordingSidecar(data, facts, error)) << error.toStdString();
    EXPECT_EQ(sidecarPath(data), data + QStringLiteral(".json"));

    const QString hash = contentHashOf("recording one");
    const auto read = readRecordingSidecar(data, hash);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->testType, TestType::Drop);
    EXPECT_EQ(read->boxHeightM, 0.4);
    EXPECT_EQ(read->athleteUid, facts.athleteUid);
    EXPECT_EQ(read->athleteName, facts.athleteName);
    // Another content, a damaged file, or one of another program: nothing.
    EXPECT_FALSE(readRecordingSidecar(data, contentHashOf("recording two")));
    writeFileBytes(sidecarPath(data).toStdString(), "{\"format\": \"something else\"}");
    EXPECT_FALSE(readRecordingSidecar(data, hash));
    writeFileBytes(sidecarPath(data).toStdString(), "not json");
    EXPECT_FALSE(readRecordingSidecar(data, hash));
}

} // namespace

TEST(AthleteNames, NamesSortAsPeopleSortThemAndNamesakesAreToldApart)
{
    QStringList names = {QString::fromUtf8("Zoë O'Brien"), QString::fromUtf8("Łucja Żak"),
                         QStringLiteral("anna Berg"),      QStringLiteral("de Vries"),
                         QString::fromUtf8("Émile Roux"),  QStringLiteral("Athlete 10"),
                         QStringLiteral("Athlete 9")};
    std::sort(names.begin(), names.end(), nameLess);
    EXPECT_EQ(names.join('|'), QString::fromUtf8("anna Berg|Athlete 9|Athlete 10|de Vries|Émile "
                                                 "Roux|Łucja Żak|Zoë O'Brien"));

    auto athlete = [](int64_t id, const char* name, std::optional<int> born, const char* team) {
        AthleteRecord a;
        a.id = id;
        a.name = QString::fromUtf8(name);
        a.birthYear = born;
        a.team = QString::fromUtf8(team);
        return a;
    };
    const std::vector<AthleteRecord> all = {
        athlete(1, "Mia Roth", std::nullopt, ""), athlete(2, "mia  röth", 2004, "U21"),
        athlete(3, "Mia Roth", 2006, ""),         athlete(4, "Tom Ek", std::nullopt, "U21"),
        athlete(5, "Ana Berg", 2001, ""),         athlete(6, "Ana Berg", 2001, ""),
    };
    struct Case
    {
        size_t index;
        const char* label;
    };
    const Case cases[] = {
        {0, "Mia Roth (no. 1)"},       // nothing sets her apart but her number
        {1, "mia  röth (2004, U21)"},  // a namesake by the folding key
        {2, "Mia Roth (2006)"},        //
        {3, "Tom Ek"},                 // no namesake: the name alone
        {4, "Ana Berg (2001, no. 5)"}, // the same details as her namesake
        {5, "Ana Berg (2001, no. 6)"},
    };
    // A whole list labelled at once gives each the same label.
    const std::map<int64_t, QString> labels = athleteLabels(all);
    for (const Case& c : cases) {
        EXPECT_EQ(athleteLabel(all[c.index], all).toStdString(), c.label);
        EXPECT_EQ(labelOf(labels, all[c.index]).toStdString(), c.label);
    }
    EXPECT_EQ(namesakesOf(QStringLiteral("MIA ROTH"), all).size(), 3u);
}
