#pragma once

// Print, Print Preview and Print Setup of the one-page report the view shows.

#include "platform/view_feature.h"

#include <memory>

class QPrinter;

class PagePrinter : public ViewFeature
{
  public:
    explicit PagePrinter(const ViewContext& context);
    ~PagePrinter() override;

    bool onCommand(int id) override;

  private:
    QPrinter& printer();

    std::unique_ptr<QPrinter> printer_;
};
