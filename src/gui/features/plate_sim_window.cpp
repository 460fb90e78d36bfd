#include "gui/features/plate_sim_window.h"

#include "core/sim/plate_simulator.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <vector>

QPoint keptOnScreen(const QRect& frame, const QRect& screen)
{
    const int x =
        std::max(screen.left(), std::min(frame.left(), screen.right() + 1 - frame.width()));
    const int y =
        std::max(screen.top(), std::min(frame.top(), screen.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

PlateSimulatorWindow::PlateSimulatorWindow(PlateSimulator& simulator, QWidget* parent,
                                           std::function<void(const std::string&)> deviceChanged)
    : QWidget(parent, Qt::Tool), simulator_(simulator), deviceChanged_(std::move(deviceChanged))
{
    setWindowTitle(QStringLiteral("Plate simulator"));
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto spin = [this](double value, double min, double max, int decimals, const char* suffix) {
        auto* box = new QDoubleSpinBox(this);
        box->setRange(min, max);
        box->setDecimals(decimals);
        box->setValue(value);
        box->setSuffix(QString::fromLatin1(suffix));
        box->setMinimumWidth(90);
        return box;
    };
    weightKg_ = spin(25.0, 0.5, 300.0, 1, " kg");
    personKg_ = spin(75.0, 20.0, 250.0, 1, " kg");
    jumpCm_ = spin(30.0, 2.0, 80.0, 1, " cm");
    smoothMs_ = spin(0.0, 0.0, 200.0, 0, " ms");
    smoothMs_->setToolTip(QStringLiteral("Final unloading before the take-off (0: abrupt)"));
    dipCm_ = spin(0.0, 0.0, 20.0, 1, " cm");
    dipCm_->setToolTip(QStringLiteral("Countermovement before the push (0: none)"));
    boxCm_ = spin(40.0, 5.0, 150.0, 0, " cm");
    boxCm_->setToolTip(QStringLiteral("Box height; the rebound height is the jump height"));
    contactMs_ = spin(200.0, 40.0, 2000.0, 0, " ms");
    contactMs_->setToolTip(QStringLiteral("Contact time of the drop jump and of each hop"));
    flightMs_ = spin(400.0, 20.0, 2000.0, 0, " ms");
    flightMs_->setToolTip(QStringLiteral("Flight time of each hop"));
    pullN_ = spin(2500.0, 100.0, 20000.0, 0, " N");
    pullN_->setToolTip(QStringLiteral("Plateau force of the pull (gross)"));
    riseNs_ = spin(8000.0, 100.0, 100000.0, 0, " N/s");
    riseNs_->setToolTip(QStringLiteral("Initial rate of rise of the pull"));
    peaks_ = new QLineEdit(QStringLiteral("800 900 1000"), this);
    peaks_->setToolTip(QStringLiteral("Peak force of each repetition in N"));

    auto* box = new QGroupBox(QStringLiteral("On the plate"), this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    auto addRow = [&](const char* text, QWidget* parameter, std::function<bool()> action) {
        auto* button = new QPushButton(QString::fromLatin1(text), box);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, text, action] {
            if (action())
                report(QString::fromLatin1(text));
            // The keys belong to the window being served: given back once the window manager
            // has finished with the click.
            QTimer::singleShot(50, this, [this] {
                if (served_)
                    served_->activateWindow();
            });
        });
        grid->addWidget(button, row, 0);
        if (parameter)
            grid->addWidget(parameter, row, 1);
        ++row;
    };
    addRow("Empty plate", nullptr, [this] {
        simulator_.setEmpty();
        return true;
    });
    addRow("Calibration weight", weightKg_, [this] {
        simulator_.placeWeight(weightKg_->value());
        return true;
    });
    addRow("Person standing", personKg_, [this] {
        simulator_.stand(personKg_->value());
        return true;
    });
    // Several parameters side by side in the second column.
    auto pair = [this](QWidget* a, QWidget* b) {
        auto* both = new QWidget(this);
        auto* row = new QHBoxLayout(both);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(a);
        row->addWidget(b);
        return both;
    };
    addRow("Countermovement jump", pair(jumpCm_, smoothMs_), [this] {
        Activity a = Activity::countermovementJump(jumpCm_->value() / 100.0);
        a.unloadMs = smoothMs_->value();
        simulator_.replace(a);
        return true;
    });
    addRow("Squat jump", dipCm_, [this] {
        Activity a = Activity::squatJump(jumpCm_->value() / 100.0);
        a.unloadMs = smoothMs_->value();
        a.dipM = dipCm_->value() / 100.0;
        simulator_.replace(a);
        return true;
    });
    addRow("Drop jump", pair(boxCm_, contactMs_), [this] {
        simulator_.replace(Activity::dropJump(boxCm_->value() / 100.0, contactMs_->value(),
                                              jumpCm_->value() / 100.0));
        return true;
    });
    addRow("Ten hops", flightMs_, [this] {
        simulator_.replace(Activity::hops(10, contactMs_->value(), flightMs_->value()));
        return true;
    });
    addRow("Isometric pull", pair(pullN_, riseNs_), [this] {
        simulator_.replace(Activity::isometricPull(pullN_->value(), riseNs_->value(), 3.0));
        return true;
    });
    addRow("Repetitions (N)", peaks_, [this] {
        std::vector<double> peaks;
        for (const QString& part : peaks_->text().split(
                 QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
            bool ok = false;
            const double v = part.toDouble(&ok);
            if (ok && v > 0.0)
                peaks.push_back(v);
        }
        simulator_.repetitions(peaks);
        return true;
    });
    addRow("Step off", nullptr, [this] {
        simulator_.stepOff();
        return true;
    });
    // Pulling the cable: the stream stops and the port disappears until plugged in again.
    addRow("Unplug", nullptr, [this] {
        simulator_.unplug();
        return true;
    });
    addRow("Plug in", nullptr, [this] {
        std::string error;
        if (!simulator_.start(&error)) {
            status_->setText(QString::fromStdString(error));
            return false;
        }
        if (deviceChanged_)
            deviceChanged_(simulator_.devicePath());
        return true;
    });
    grid->setColumnStretch(1, 1);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(status_);
    report(QStringLiteral("Empty plate"));
}

void PlateSimulatorWindow::serve(QWidget* window)
{
    served_ = window;
    if (window == nullptr)
        return;
    // Above the main window as its tool window, without being its child.
    winId();
    if (QWindow* own = windowHandle(); own != nullptr && window->window()->windowHandle())
        own->setTransientParent(window->window()->windowHandle());
}

void PlateSimulatorWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a window that grows is moved: where the user drags it is theirs.
    if (!isVisible() || screen() == nullptr ||
        (event->size().width() <= event->oldSize().width() &&
         event->size().height() <= event->oldSize().height()))
        return;
    const QPoint kept = keptOnScreen(frameGeometry(), screen()->availableGeometry());
    if (kept != frameGeometry().topLeft())
        move(kept);
}

void PlateSimulatorWindow::report(const QString& what)
{
    status_->setText(QStringLiteral("Port COM1 = %1\nNow: %2")
                         .arg(QString::fromStdString(simulator_.devicePath()), what));
}
