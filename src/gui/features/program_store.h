#pragma once

// The program's home and the one worker that reaches its database: resolved and made once at
// start-up by the application, then handed to the main view's features (ViewContext) and the
// athletes window. Nothing in the program reads tensa42.ini or resolves the database again;
// Setup → Database… and Setup → Analysis settings… give it the changed home, which reaches the
// worker's next jobs and the views. UI thread only.

#include "store/program_home.h"
#include "store/store_worker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// What a try of a database (Setup → Database…) found.
struct DatabaseProbe
{
    bool usable = false;
    bool missing = false; // an SQLite file still to be made, in a folder that exists
    int athletes = 0;
    QString message; // why it cannot be used
};

class ProgramStore : public QObject
{
    Q_OBJECT

  public:
    // No home: nothing is stored (a view tried on its own); the settings are the defaults.
    explicit ProgramStore(QObject* parent = nullptr);
    // The home as resolved; problem: why its database cannot be used (empty: it can).
    ProgramStore(ProgramHome home, const QString& problem, QObject* parent = nullptr);
    ~ProgramStore() override;

    [[nodiscard]] bool hasHome() const { return !home_.directory.isEmpty(); }
    const ProgramHome& home() const { return home_; }
    // The worker; nullptr without a home or while the database cannot be used (problem() says
    // why). Once made it lives as long as this object.
    StoreWorker* worker() const { return problem_.isEmpty() ? worker_.get() : nullptr; }
    const QString& problem() const { return problem_; }

    // A changed home (another database, new settings): the worker's next jobs use it.
    void setHome(ProgramHome home, const QString& problem = {});

    // Tries the database on the worker thread (a server may take its connect timeout to
    // answer), then done(probe) here unless context is gone. Creates nothing. False when there
    // is no home to try it from.
    bool probe(const DatabaseLocation& location, QObject* context,
               std::function<void(const DatabaseProbe&)> done);

  signals:
    // The database's content changed (a save, an import, a decision): views read again.
    void changed();
    // Another database or other settings: views read again and redraw.
    void homeChanged();

  private:
    ProgramHome home_;
    QString problem_;
    std::unique_ptr<StoreWorker> worker_; // made with the home, kept for good
};

// Resolves the home of the directory as the program does at start-up (its database chosen by
// TENSA42_DATABASE, then its tensa42.ini, then its tensa42.db) and makes its store.
std::unique_ptr<ProgramStore> openProgramStore(const QString& homeDirectory);
