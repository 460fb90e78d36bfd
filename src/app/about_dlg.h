#pragma once

// The About box with a picture of the force plate.

#include "platform/dialog.h"

class CAboutDlg : public TemplateDialog
{
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
