#pragma once

// Setup → Analysis settings…: the thresholds of the jump and force analyses and the smallest
// worthwhile change of the trends. OK checks every field and names the first one outside its
// range in the dialog (the field gets the focus); Restore defaults puts back the literature's
// values. The caller keeps what was accepted in the home's tensa42.ini.

#include "store/analysis_settings.h"

#include <QDialog>

#include <map>

class QComboBox;
class QLabel;
class QLineEdit;

class AnalysisSettingsDialog : public QDialog
{
  public:
    explicit AnalysisSettingsDialog(const AnalysisSettings& settings, QWidget* parent = nullptr);

    // What was accepted (or given, before OK).
    const AnalysisSettings& settings() const { return settings_; }

    // Reads every field; false, with the reason shown and the field focused, when one does not
    // fit.
    bool readFields();
    void restoreDefaults();
    void accept() override;

    // A field by its settings key ("onset_sd", "takeoff_threshold_n", "swc_factor",
    // "swc_height_takeoff_velocity_cm" ...); nullptr when there is none.
    QLineEdit* field(const QString& key) const;
    QComboBox* onsetRuleBox() const { return onsetRule_; }
    QComboBox* jumpOnsetBox() const { return jumpOnset_; }
    QString statusText() const;

  private:
    void showSettings(const AnalysisSettings& settings);
    void updateBandHints();

    AnalysisSettings settings_;
    std::map<QString, QLineEdit*> fields_;
    QComboBox* onsetRule_ = nullptr;
    QComboBox* jumpOnset_ = nullptr;
    QLabel* status_ = nullptr;
};
