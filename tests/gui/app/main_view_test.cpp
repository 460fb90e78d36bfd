// The view and its features against a fake dialog-bar host: no frame needed.

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "gui/app/main_view.h"
#include "gui/features/program_store.h"
#include "gui/toolkit/dialog_bar_host.h"
#include "gui/resources/resource_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

// Records what the view asks of its dialog bar in plain public members, so a test can read them
// back without any widgets.
class FakeBarHost : public DialogBarHost
{
  public:
    int showDialogBar(int templateId) override
    {
        // A new bar starts with no texts and nothing hidden, so what a test finds afterwards was
        // set for this bar. Combo selections are not cleared and outlast the switch.
        shown = templateId;
        texts.clear();
        hidden.clear();
        return 0;
    }
    void hideDialogBar() override { shown = 0; }
    int shownDialogBar() const override { return shown; }
    void fillBarCombo(int id, int selection, const std::vector<std::string>&) override
    {
        selections[id] = selection;
    }
    int getBarComboSelection(int id) const override
    {
        const auto it = selections.find(id);
        // -1 stands for a combo that was never filled.
        return it == selections.end() ? -1 : it->second;
    }
    QString barItemText(int id) const override { return texts.value(id); }
    void setBarItemText(int id, const QString& text) override { texts[id] = text; }
    void showBarItem(int id, bool visible) override
    {
        if (visible)
            hidden.erase(id);
        else
            hidden.insert(id);
    }

    int shown = 0;
    std::map<int, int> selections;
    QMap<int, QString> texts;
    std::set<int> hidden;
};

// Members are built in the order written, and later ones take references to earlier ones: the
// decoder needs the state, the link needs the decoder, and the view needs nearly all of them. Keep
// that order when adding a member.
struct Fixture
{
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    FakeBarHost bars;
    ProgramStore store; // no home: nothing reaches a database
    MainView view{*state, paths, link, store, bars};
};

} // namespace

TEST(ViewWithFakeBarHost, ReportCommandsShowTheirBars)
{
    Fixture f;
    // Only the fields the reports depend on are set; the rest keep their defaults.
    f.state->test.dataPresent = true;
    f.state->test.kind = TestKind::Force;

    EXPECT_TRUE(f.view.onCommand(cmd::Digital));
    EXPECT_EQ(f.view.reportKind(), ReportKind::Digital);
    EXPECT_EQ(f.bars.shown, bar::Interval);

    // A force test's curve bar: G interval 10 and no quantity choices.
    EXPECT_TRUE(f.view.onCommand(cmd::CurveGraph));
    EXPECT_EQ(f.bars.shown, bar::Curve);
    EXPECT_EQ(f.bars.texts.value(bar::GInterval), "10");
    // The whole set is compared, so hiding one item too many fails as well.
    EXPECT_EQ(f.bars.hidden,
              (std::set<int>{bar::Y1Combo, bar::Y1Label, bar::Y2Label, bar::Y2Combo}));

    // The view takes Summary even though this is a force test: whether a command is enabled is not
    // checked at this level.
    EXPECT_TRUE(f.view.onCommand(cmd::Summary));
    EXPECT_EQ(f.bars.shown, 0);

    // A value other than zero is needed here, or the check for zero after the reset would prove
    // nothing.
    f.view.display().cursorLeft = 7;
    EXPECT_TRUE(f.view.onCommand(cmd::ResetView));
    EXPECT_EQ(f.view.reportKind(), ReportKind::None);
    EXPECT_EQ(f.view.display().cursorLeft, 0);
    EXPECT_FALSE(f.view.onCommand(cmd::About)); // not the view's
}
