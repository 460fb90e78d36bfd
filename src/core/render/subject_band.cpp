/*
 * Builds the name and date texts and draws them side by side in one strip.
 */
#include "core/render/subject_band.h"

#include "core/reports/start_time_text.h"

std::string subjectNameText(const SubjectInfo& subject)
{
    return "Name: " + subject.name;
}

std::string subjectDateText(int32_t startTime)
{
    return "Date: " + startDateText(startTime) + "  at  " + startTimeText(startTime);
}

void drawSubjectBand(DrawSurface& surface, const SurfaceRect& rect, const SubjectInfo& subject,
                     int32_t startTime)
{
    surface.rectangle(rect);
    // The name ends and the date starts here: for a band from 10 to 730 this is 10 + 10 + 360 =
    // 380.
    const int32_t mid = rect.left + 10 + (rect.right - rect.left) / 2;
    // Drawn after the rectangle, whose fill would otherwise cover the text.
    surface.drawText(subjectNameText(subject), {rect.left + 10, rect.top + 4, mid, rect.bottom - 2},
                     TextAlign::Left, TextLayout::SingleLine);
    surface.drawText(subjectDateText(startTime), {mid, rect.top + 4, rect.right, rect.bottom - 2},
                     TextAlign::Left, TextLayout::SingleLine);
}
