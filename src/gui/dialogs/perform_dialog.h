#pragma once

// The force test's parameters: time mode or repetition mode, the test value (seconds or
// repetitions) and the start force.

#include "core/model/settings.h"
#include "core/model/test_record.h"
#include "gui/toolkit/dialog.h"

class PerformDialog : public TemplateDialog
{
    Q_OBJECT

  public:
    explicit PerformDialog(AppSettings& settings, QWidget* parent = nullptr);

    // The test value's range: seconds in time mode; in repetition mode no more repetitions than
    // the test can keep.
    static constexpr int32_t kMaxSeconds = 60;
    static constexpr int32_t kMaxRepetitionCount = kMaxRepetitions;

  protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;
    void onOK() override;
    void onCommand(int id) override;

  private:
    void switchUnit(const QString& unit);

    AppSettings& settings_;
    int32_t testValue_ = 0;
    int32_t startForce_ = 0;
    int32_t mode_ = 0; // 0 time, 1 repetitions
    QString unit_;
};
