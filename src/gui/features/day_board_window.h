#pragma once

// The board of the testing day in a window of its own: athletes by tests with the count, best
// and last value of each test's headline metric, drawn as the printed page draws it. Refresh
// reads the day's trials again (through the store's worker); Print…, Export CSV… (the day's
// trials: athlete, date, time, test and metric columns) and Copy as table (the board's cells).
// UI thread only.

#include "core/reports/day_board.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPrinter;
class StoreWorker;

class DayBoardWindow : public QWidget
{
    Q_OBJECT

  public:
    // columns: the tests of the battery in use (empty: those of the day's trials); the tests of
    // other trials of the day follow them.
    DayBoardWindow(StoreWorker& worker, std::function<std::vector<BoardTest>()> columns,
                   QString dataDirectory, QWidget* parent = nullptr);

    // Reads the day's trials again; refreshed() follows.
    void refresh();
    const DayBoard& board() const { return board_; }
    const std::vector<BoardTrial>& dayTrials() const { return trials_; }
    // The page title: "Testing day 2026-03-14".
    QString title() const;

    void print(QPrinter& printer) const;
    [[nodiscard]] bool exportCsv(const QString& path, QString& error) const;
    // The board as tab-separated cells under one header line.
    QString tableText() const;

  signals:
    void refreshed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void askPrint();
    void askCsv();
    // What an export or a copy did, beside the buttons.
    void tellDone(const QString& text);
    static QString shortPath(const QString& path);
    // "Testing_day_2026-03-14": the name of the files the board is written to.
    QString fileStem() const;

    StoreWorker& worker_;
    std::function<std::vector<BoardTest>()> columns_;
    QString dataDirectory_;
    std::vector<BoardTrial> trials_;
    DayBoard board_;
    int64_t day_ = 0;
    QLabel* message_ = nullptr;
    QLabel* done_ = nullptr;
    QWidget* canvas_ = nullptr;
};
