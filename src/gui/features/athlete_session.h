#pragma once

// Subject → Athletes… (the athletes window) and the session it starts: once an athlete is
// chosen for the next tests ("Use for next test"), every completed test is saved at once into
// the data folder under the athlete's name (date, time and test type in the file name) and
// added to the database under that athlete, by id, so nothing is lost between trials and the
// unsaved-data question does not arise. The athlete of a session is fixed: a trial of another
// athlete opened meanwhile is only looked at (the operator is told), each new test is the
// session's athlete's again, and a change of the subject's name in Subject Info ends the session
// (the operator is told). The status bar shows the athlete and the session's trial count;
// Subject → End session returns to saving by Save only. UI thread only.

#include "gui/features/athletes_window.h"
#include "gui/features/trial_filing.h"
#include "gui/features/view_feature.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

class AthleteSession : public ViewFeature
{
  public:
    // openTrial: opens a data file as Open does.
    AthleteSession(const ViewContext& context,
                   std::function<void(const QString&, const QString&)> openTrial);
    ~AthleteSession() override;

    bool onCommand(int id) override;
    void onReportShown(ReportKind kind) override;
    void onAnalysisSettingsChanged() override;

    AthletesWindow* showAthletesWindow();
    AthletesWindow* athletesWindow() const { return window_; }

    // The subject of the next tests, and the start of a session for it: the athlete of the
    // database by id (0: found by the subject's name, as a Save does) and the exact name as the
    // database keeps it (empty: the subject's). A never-saved test in memory is offered for
    // saving first, under its own subject.
    void startSession(const SubjectInfo& subject, int64_t athleteId = 0,
                      const QString& athleteName = {});
    void endSession();
    bool inSession() const { return active_; }
    int sessionTrials() const { return trials_; }
    int64_t sessionAthleteId() const { return athleteId_; }
    const QString& sessionAthleteName() const { return athleteName_; }
    // The files this session saved, oldest first.
    const QStringList& sessionFiles() const { return files_; }

    // Saves the test in memory when it is a completed test of the session not yet saved; the
    // path, or empty. Called when a recording has finished; tests call it directly.
    QString saveCompletedTest();

  private:
    void watch();
    void showStatus();
    void editSubject();

    std::function<void(const QString&, const QString&)> openTrial_;
    QPointer<AthletesWindow> window_;
    QPointer<QLabel> status_;
    bool active_ = false;
    std::optional<int32_t> skipStart_; // the unsaved test in memory when the session began
    SubjectInfo subject_;              // the session athlete's, for every test it saves
    int64_t athleteId_ = 0;
    QString athleteName_;
    int32_t toldAbout_ = 0; // the start time of the other athlete's trial the operator was told of
    int trials_ = 0;
    QStringList files_;
};
