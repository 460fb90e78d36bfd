#pragma once

// The small "Plate simulator" window of tensa42 --simulate: chooses what stands on the
// simulated plate.

#include <QWidget>

#include <functional>
#include <string>

class PlateSimulator;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

class PlateSimulatorWindow : public QWidget
{
    Q_OBJECT

  public:
    // deviceChanged is told the new port device after the plate was plugged in again.
    explicit PlateSimulatorWindow(PlateSimulator& simulator, QWidget* parent = nullptr,
                                  std::function<void(const std::string&)> deviceChanged = {});

  private:
    void report(const QString& what);

    PlateSimulator& simulator_;
    std::function<void(const std::string&)> deviceChanged_;
    QDoubleSpinBox* weightKg_ = nullptr;
    QDoubleSpinBox* personKg_ = nullptr;
    QDoubleSpinBox* jumpCm_ = nullptr;
    QDoubleSpinBox* smoothMs_ = nullptr;
    QDoubleSpinBox* dipCm_ = nullptr;
    QDoubleSpinBox* boxCm_ = nullptr;
    QDoubleSpinBox* contactMs_ = nullptr;
    QDoubleSpinBox* flightMs_ = nullptr;
    QDoubleSpinBox* pullN_ = nullptr;
    QDoubleSpinBox* riseNs_ = nullptr;
    QLineEdit* peaks_ = nullptr;
    QLabel* status_ = nullptr;
};
