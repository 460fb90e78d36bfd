#pragma once

// The testing panel: a testing day run from the keyboard, docked beside the main view. The
// roster of the database's athletes (search as you type, case, accents and punctuation ignored;
// a new athlete with any name), the battery, the next trial in large type, what the plate and
// the trial are doing, and the result of the last trial at once: its headline metrics in large
// type, each with its change against the athlete's baseline coloured by the smallest worthwhile
// change, and its quality flags in words.
//
// Keys: Space or Return accepts the result shown and arms the next trial; R redoes the trial;
// N goes on to the next protocol or athlete; Esc stops; Up and Down choose the athlete; Ctrl+F
// searches, Ctrl+N adds an athlete, Ctrl+B shows the day's board. The panel only shows and
// asks: the testing day (testing_day.h) decides. UI thread only.

#include "core/measurement/protocol.h"
#include "core/reports/trial_card.h"
#include "store/athlete_store.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The result of one trial in large type.
class ResultCard : public QWidget
{
    Q_OBJECT

  public:
    explicit ResultCard(QWidget* parent = nullptr);

    void showCard(const TrialCard& card, const QString& title);
    void clear();
    // The trial shown is kept but redone.
    void markRedone();
    const TrialCard& card() const { return card_; }
    // The texts shown, for the tests: the value, change and flag labels.
    QStringList valueTexts() const;
    QStringList changeTexts() const;
    QString flagText() const;
    // The background of a change: green better, red worse, none within the SWC.
    QColor changeColour(int row) const;

  private:
    TrialCard card_;
    QLabel* title_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* flags_ = nullptr;
    std::vector<QWidget*> rows_;
    std::vector<QLabel*> values_;
    std::vector<QLabel*> changes_;
};

class TestingPanel : public QWidget
{
    Q_OBJECT

  public:
    explicit TestingPanel(QWidget* parent = nullptr);

    // The roster, sorted as people sort names, namesakes told apart; select: the athlete to
    // choose (0: keep the choice).
    void setRoster(const std::vector<AthleteRecord>& athletes, int64_t select = 0);
    const std::vector<AthleteRecord>& roster() const { return athletes_; }
    // The athlete's name as the roster shows it (namesakes told apart).
    QString athleteLabelOf(int64_t id) const;
    int64_t currentAthlete() const;
    const AthleteRecord* currentAthleteRecord() const;
    void selectAthlete(int64_t id);
    // The next athlete of the roster after the current one (a search that found her is
    // cleared first); false at the end of the list.
    bool selectNextAthlete();

    void setLibrary(const ProtocolLibrary& library, const std::string& battery);
    std::string currentBattery() const;

    // The next trial ("Mia Roth: Countermovement jump, trial 1 of 3"), what is going on and
    // which keys do what now.
    void setNext(const QString& text);
    void setStatus(const QString& text);
    void setHint(const QString& text);
    // "Today: 15 trials (and 2 redone)".
    void setDayCount(const QString& text);
    // While a trial is armed or recording the roster and battery are locked.
    void setBusy(bool busy);

    ResultCard* card() const { return card_; }
    QLineEdit* searchBox() const { return search_; }
    QListWidget* rosterList() const { return list_; }
    QComboBox* batteryBox() const { return battery_; }
    QLabel* nextLabel() const { return next_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* hintLabel() const { return hint_; }
    QLabel* dayLabel() const { return day_; }
    // The athletes the search shows.
    int shownAthletes() const;

  signals:
    void armRequested();
    void redoRequested();
    void nextRequested();
    void cancelRequested();
    void athleteChanged(qint64 id);
    void batteryChanged();
    void newAthleteRequested();
    void boardRequested();
    void protocolsRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void applySearch();

    std::vector<AthleteRecord> athletes_;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QComboBox* battery_ = nullptr;
    QLabel* next_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* day_ = nullptr;
    ResultCard* card_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* redo_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* stop_ = nullptr;
    bool busy_ = false;
};
