#pragma once

// The small "Plate simulator" window of tensa42 --simulate: chooses what stands on the
// simulated plate.

#include <QWidget>

class PlateSimulator;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

class PlateSimulatorWindow : public QWidget
{
    Q_OBJECT

  public:
    explicit PlateSimulatorWindow(PlateSimulator& simulator, QWidget* parent = nullptr);

  private:
    void report(const QString& what);

    PlateSimulator& simulator_;
    QDoubleSpinBox* weightKg_ = nullptr;
    QDoubleSpinBox* personKg_ = nullptr;
    QDoubleSpinBox* jumpCm_ = nullptr;
    QLineEdit* peaks_ = nullptr;
    QLabel* status_ = nullptr;
};
