#pragma once

// What the commands that draw with Qt need around them: a QGuiApplication (text rendering needs
// one) that starts quietly in any session.

#include <QGuiApplication>

#include <memory>
#include <string>

class GuiSession
{
  public:
    // Without a display the offscreen platform serves. Where the session leaves XDG_RUNTIME_DIR
    // unset (ssh, cron, CI), Qt would warn on standard error and fall back to a shared folder in
    // /tmp; a private folder of this run, removed at the end, takes its place.
    GuiSession();
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

  private:
    std::string runtimeFolder_; // ours to remove; empty when the session had one
    std::unique_ptr<QGuiApplication> app_;
};
