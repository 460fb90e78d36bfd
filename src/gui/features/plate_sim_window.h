#pragma once

// The small "Plate simulator" window of tensa42 --simulate: chooses what stands on the
// simulated plate. It stays above the main window it serves and never keeps the keyboard: a
// click on one of its buttons hands the keys straight back to that window, so the testing
// day's keys reach its panel (its fields take the keys only while one is clicked into).

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>

class PlateSimulator;
class QDoubleSpinBox;
class QResizeEvent;
class QLabel;
class QLineEdit;

// Where a window's frame goes to lie within the screen's available area, moved as little as
// possible; a frame larger than the area keeps its title bar in view.
QPoint keptOnScreen(const QRect& frame, const QRect& screen);

class PlateSimulatorWindow : public QWidget
{
    Q_OBJECT

  public:
    // deviceChanged is told the new port device after the plate was plugged in again.
    explicit PlateSimulatorWindow(PlateSimulator& simulator, QWidget* parent = nullptr,
                                  std::function<void(const std::string&)> deviceChanged = {});

    // The window that has the keys: shown above it, and given the keys back after each click.
    void serve(QWidget* window);

  protected:
    // A window that grows (a longer status) stays within the screen.
    void resizeEvent(QResizeEvent* event) override;

  private:
    void report(const QString& what);

    PlateSimulator& simulator_;
    QPointer<QWidget> served_;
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
