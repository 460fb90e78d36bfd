#pragma once

// The athlete database in the program: File → Import folder… (what the folder's exports leave
// open asked first, in one dialog, and kept for the folder if the user wants; then a progress
// dialog that can be cancelled; what was added stays), Setup → Database… (the connection is tested
// before it is kept), Setup → Analysis settings… (the thresholds every new trial is analysed with;
// trials analysed otherwise may be analysed again at once), and every saved recording added as a
// trial with the home's analysis settings. All of it runs on the program's store worker: the
// window never waits for the database. When the database cannot be reached the file is still
// saved, the operator is told once, and the file waits for the next start or
// "tensa42-cli db sync". UI thread only.

#include "gui/features/view_feature.h"
#include "store/store_service.h"

#include <QString>

#include <functional>

class QObject;
class QWidget;

class DatabaseCommands : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;

  private:
    void importFolder();
    // given: the answers to what the folder's exports leave open; kept in its settings file
    // when keep is set.
    void importFolderWith(const QString& folder, const ExportImportSettings& given, bool keep);
    void chooseDatabase();
    void editAnalysisSettings();
    void offerReanalysis();
};

// Adds a file just saved to the program's database, on the worker, with what the caller knows of
// it. Quiet when it is added; when the database cannot take it, tells the operator once (until
// a later save reaches the database again) where the file is. done(saved) follows on the UI
// thread while context lives, also when the file waits. Nothing without a home.
void addSavedRecordingToDatabase(QWidget* parent, ProgramStore& store, const QString& file,
                                 const RecordingFacts& facts = {}, QObject* context = nullptr,
                                 std::function<void(const SavedRecording&)> done = {});

// What became of a save that the caller added itself: when it waits in the pending list, the
// operator is told once, as above.
void tellSavedRecording(QWidget* parent, const QString& file, const SavedRecording& saved);

// At start-up: adds the recordings saved while the database was unreachable, on the worker.
// Quiet.
void addPendingRecordingsToDatabase(ProgramStore& store);
