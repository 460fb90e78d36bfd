#include "gui/features/spreadsheet_launcher.h"

#include "temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A stand-in spreadsheet program on PATH that writes down its arguments, one per line.
class FakeCalc : public ::testing::Test
{
  protected:
    void SetUp() override { savedPath = qgetenv("PATH"); }
    void TearDown() override { qputenv("PATH", savedPath); }

    void install(const std::string& name)
    {
        const std::string script = tmp.file(name);
        writeFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                                   tmp.file("args.txt") + ".part'\n/bin/mv '" +
                                   tmp.file("args.txt") + ".part' '" + tmp.file("args.txt") +
                                   "'\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        qputenv("PATH", QByteArray::fromStdString(tmp.path().string()));
    }

    std::string argumentsSeen()
    {
        QElapsedTimer clock;
        clock.start();
        while (!std::filesystem::exists(tmp.file("args.txt")) && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return readFileBytes(tmp.file("args.txt"));
    }

    TempDir tmp{"tensa42-calc"};
    QByteArray savedPath;
};

TEST_F(FakeCalc, StartsCalcWithThePathAsOneArgument)
{
    install("localc");
    const QString path = QStringLiteral("/data/my tests/noname.xml");
    EXPECT_EQ(openInSpreadsheet(path), SpreadsheetLaunch::Calc);
    EXPECT_EQ(argumentsSeen(), "/data/my tests/noname.xml\n");
}

TEST_F(FakeCalc, TellsLibreOfficeToOpenCalc)
{
    install("libreoffice");
    EXPECT_EQ(openInSpreadsheet(QStringLiteral("/tmp/a \"quoted\" $(name).xml")),
              SpreadsheetLaunch::Calc);
    EXPECT_EQ(argumentsSeen(), "--calc\n/tmp/a \"quoted\" $(name).xml\n");
}

TEST_F(FakeCalc, WithoutCalcAsksTheDesktopAndSaysNothing)
{
    qputenv("PATH", QByteArray::fromStdString(tmp.path().string()));
    EXPECT_NE(openInSpreadsheet(tmp.file("noname.xml").c_str()), SpreadsheetLaunch::Calc);
}

} // namespace
