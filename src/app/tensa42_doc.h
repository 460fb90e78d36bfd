#pragma once

// The document of the single-document window. It holds no data (every test datum lives in the
// process-wide records); it names the window and is never marked modified, so no question is
// asked when the program closes.

#include <QString>

class CTensa42Doc
{
  public:
    // Sets the title; called once the frame and view exist.
    bool OnNewDocument();

    const QString& title() const { return title_; }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

  private:
    QString title_;
    bool modified_ = false;
};
