// Setup → Analysis settings…: the fields show the settings, OK refuses a value outside its range
// with a message naming the field (which gets the focus), and Restore defaults puts back the
// literature's values.

#include "gui/dialogs/analysis_settings_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

AnalysisSettings kept()
{
    AnalysisSettings s;
    s.analysis.takeoffThreshold = 30.0;
    s.analysis.onsetSds = 8.0;
    s.analysis.onsetRule = OnsetRule::Force;
    s.analysis.squatDipPercent = 2.5;
    s.swc.factor = 0.3;
    s.swc.bands["peak_force_n"] = 40.0;
    return s;
}

TEST(AnalysisSettingsDialog, ShowsTheSettingsAndKeepsWhatIsTyped)
{
    AnalysisSettingsDialog dlg(kept());
    dlg.show();
    EXPECT_EQ(dlg.field("takeoff_threshold_n")->text(), QStringLiteral("30"));
    EXPECT_EQ(dlg.field("onset_sd")->text(), QStringLiteral("8"));
    EXPECT_EQ(dlg.onsetRuleBox()->currentData().toInt(), static_cast<int>(OnsetRule::Force));
    EXPECT_EQ(dlg.field("squat_dip_percent")->text(), QStringLiteral("2.5"));
    EXPECT_EQ(dlg.field("swc_factor")->text(), QStringLiteral("0.3"));
    EXPECT_EQ(dlg.field("swc_peak_force_n")->text(), QStringLiteral("40"));
    EXPECT_TRUE(dlg.field("swc_depth_cm")->text().isEmpty());
    EXPECT_EQ(dlg.field("swc_depth_cm")->placeholderText(), QStringLiteral("0.3 × SD"));
    EXPECT_EQ(dlg.focusWidget(), dlg.field("takeoff_threshold_n"));

    // A comma is a decimal point too; an empty squat dip is the onset's SD limit; an empty band
    // is the share of the SD.
    dlg.field("onset_sd")->setText(QStringLiteral("6,5"));
    dlg.field("squat_dip_percent")->clear();
    dlg.field("swc_peak_force_n")->clear();
    dlg.field("swc_height_takeoff_velocity_cm")->setText(QStringLiteral(" 1.2 "));
    dlg.onsetRuleBox()->setCurrentIndex(dlg.onsetRuleBox()->findData(int(OnsetRule::Percent)));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    AnalysisSettings expected = kept();
    expected.analysis.onsetSds = 6.5;
    expected.analysis.onsetRule = OnsetRule::Percent;
    expected.analysis.squatDipPercent = 0.0;
    expected.swc.bands = {{"height_takeoff_velocity_cm", 1.2}};
    EXPECT_EQ(dlg.settings(), expected);
}

TEST(AnalysisSettingsDialog, RefusesAValueOutsideItsRangeAndSaysWhich)
{
    struct Case
    {
        const char* key;
        const char* text;
        const char* message;
    } const cases[] = {
        {"takeoff_threshold_n", "0", "Take-off threshold: enter a number from 1 to 1000 N"},
        {"onset_sd", "25", "Onset: enter a number from 1 to 20 SD"},
        {"onset_sd", "", "Onset: enter a number"},
        {"onset_force_n", "abc", "Isometric onset force: enter a number from 1 to 1000 N"},
        {"onset_percent", "0", "from 0.1 to 50 %"},
        {"contact_limit_ms", "10", "Drop jump contact limit: enter a number from 50 to 2000 ms"},
        {"hop_contact_limit_ms", "9000", "Hop contact limit"},
        {"squat_dip_percent", "60", "or leave it empty for the onset's SD limit"},
        {"swc_factor", "3", "Share of the between-session SD: enter a number from 0.05 to 2"},
        {"swc_depth_cm", "-1", "Depth: enter a band above 0 cm"},
    };
    for (const Case& c : cases) {
        AnalysisSettingsDialog dlg(kept());
        dlg.show();
        QLineEdit* edit = dlg.field(QString::fromLatin1(c.key));
        ASSERT_NE(edit, nullptr) << c.key;
        edit->setText(QString::fromUtf8(c.text));
        dlg.accept();
        EXPECT_TRUE(dlg.isVisible()) << c.key << " " << c.text;
        EXPECT_NE(dlg.statusText().indexOf(QString::fromUtf8(c.message)), -1)
            << c.key << " " << c.text << ": " << dlg.statusText().toStdString();
        EXPECT_EQ(dlg.focusWidget(), edit) << c.key;
        EXPECT_EQ(dlg.settings(), kept()) << c.key;
    }
}

TEST(AnalysisSettingsDialog, RestoreDefaultsPutsBackTheLiteraturesValues)
{
    AnalysisSettingsDialog dlg(kept());
    dlg.show();
    dlg.field("onset_sd")->setText(QStringLiteral("99"));
    auto* defaults = dlg.findChild<QPushButton*>(QStringLiteral("defaults"));
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->text(), QStringLiteral("Restore de&faults"));
    defaults->click();
    EXPECT_EQ(dlg.field("onset_sd")->text(), QStringLiteral("5"));
    EXPECT_EQ(dlg.field("takeoff_threshold_n")->text(), QStringLiteral("20"));
    EXPECT_EQ(dlg.field("swc_factor")->text(), QStringLiteral("0.2"));
    EXPECT_TRUE(dlg.field("swc_peak_force_n")->text().isEmpty());
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.settings(), AnalysisSettings{});
}

} // namespace
