#pragma once

// What the commands that draw with Qt need around them: a QGuiApplication (text rendering needs
// one) that starts quietly in any session.

#include <QGuiApplication>

#include <memory>
#include <string>

// Without a display the offscreen platform serves. Where the session leaves XDG_RUNTIME_DIR
// unset (ssh, cron, CI), Qt would warn on standard error and fall back to a shared folder in
// /tmp; a private folder of this run, removed with the application, takes its place.
class QuietGuiApplication : public QGuiApplication
{
  public:
    static std::unique_ptr<QuietGuiApplication> make();
    ~QuietGuiApplication() override;

  private:
    QuietGuiApplication(int& argc, char** argv, std::string runtimeFolder);
    std::string runtimeFolder_; // ours to remove; empty when the session had one
};

// A QuietGuiApplication for the life of a command, unless the process has an application.
class GuiSession
{
  public:
    GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

  private:
    std::unique_ptr<QuietGuiApplication> app_;
};
