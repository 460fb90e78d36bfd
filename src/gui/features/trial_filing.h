#pragma once

// A recording the program has just saved, filed in the database with what the program knows for
// sure about it: the test type of the protocol it was recorded with and the athlete of the
// session, by id. When the database cannot take it the file waits in the home's pending list and
// the operator is told once, as for every save. UI thread.

#include "gui/features/app_paths.h"
#include "store/store_service.h"

#include <QString>

class QWidget;

// The result of the service's addRecording; nothing asked of the database without a home.
SavedRecording fileSavedRecording(QWidget* parent, const AppPaths& paths, const QString& file,
                                  const RecordingFacts& facts);

// The message of a save that did not reach the database, told once until a save reaches it
// again; empty when there is nothing to tell.
QString unfiledRecordingMessage(const QString& file, const SavedRecording& saved);
