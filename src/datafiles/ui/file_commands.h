#pragma once

// Open Force, Open Power and Save with their file dialogs and the unsaved-data question.

#include "platform/view_feature.h"

class FileCommands : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;
};
