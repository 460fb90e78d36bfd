#include "core/render/list_header.h"

#include "core/reports/column_tables.h"

#include <string>

void drawHeaderTitle(DrawSurface& surface, const SurfaceRect& rect, std::string_view title)
{
    // The title is read back from the header item, which holds at most 255 characters.
    title = title.substr(0, 255);
    const Rgb brush = surface.selectBrush(kListHeaderColour);
    surface.rectangle(rect);
    const Rgb text = surface.setTextColor(kBlack);
    const Rgb background = surface.setBackgroundColor(kListHeaderColour);
    surface.drawText(std::string(titleLine1(title)),
                     {rect.left, rect.top + 2, rect.right, rect.top + 22}, TextAlign::Center,
                     TextLayout::SingleLine);
    surface.drawText(std::string(titleLine2(title)),
                     {rect.left, rect.top + 22, rect.right, rect.top + 42}, TextAlign::Center,
                     TextLayout::SingleLine);
    surface.selectBrush(brush);
    surface.setTextColor(text);
    surface.setBackgroundColor(background);
}
