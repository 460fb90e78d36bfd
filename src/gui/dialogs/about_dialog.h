#pragma once

// The About box with a picture of the force plate.

#include "gui/toolkit/dialog.h"

class AboutDialog : public TemplateDialog
{
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
