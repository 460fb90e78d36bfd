#pragma once

// Subject → Athletes… (the athletes window) and the session it starts: once an athlete is
// chosen for the next tests ("Use for next test"), every completed test is saved at once into
// the data folder under the athlete's name (date, time and test type in the file name) and
// added to the database, so nothing is lost between trials and the unsaved-data question does
// not arise. The status bar shows the athlete and the session's trial count; Subject → End
// session returns to saving by Save only. UI thread only.

#include "gui/features/athletes_window.h"
#include "gui/features/view_feature.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTimer;

class AthleteSession : public ViewFeature
{
  public:
    // openTrial: opens a data file as Open does.
    AthleteSession(const ViewContext& context, std::function<void(const QString&)> openTrial);
    ~AthleteSession() override;

    bool onCommand(int id) override;
    void onAnalysisSettingsChanged() override;

    AthletesWindow* showAthletesWindow();
    AthletesWindow* athletesWindow() const { return window_; }

    // The subject of the next tests, and the start of a session for it.
    void startSession(const SubjectInfo& subject);
    void endSession();
    bool inSession() const { return active_; }
    int sessionTrials() const { return trials_; }
    // The files this session saved, oldest first.
    const QStringList& sessionFiles() const { return files_; }

    // Saves the test in memory when it is a completed test of the session not yet saved; the
    // path, or empty. Called by the session's timer; tests call it directly.
    QString saveCompletedTest();

    // "NAME/2026-03-14_10-12-05_jump.v42" below the data folder.
    static QString sessionFileName(const QString& athlete, int64_t startTime, TestKind kind);

  private:
    void showStatus();

    std::function<void(const QString&)> openTrial_;
    QPointer<AthletesWindow> window_;
    QPointer<QLabel> status_;
    std::unique_ptr<QTimer> timer_;
    bool active_ = false;
    std::optional<int32_t> skipStart_; // the unsaved test in memory when the session began
    int trials_ = 0;
    QStringList files_;
};
