#pragma once

// The list reports of the main view: Digital, Digital repetition, Summary and h-calcul, the
// interval bar with its combo box, Copy, Copy All and Export xml.

#include "platform/view_feature.h"

class ReportListView : public ViewFeature
{
  public:
    using ViewFeature::ViewFeature;

    bool onCommand(int id) override;
};
