#include "reports/subject_band.h"

#include "reports/start_time_text.h"

std::string SubjectNameText(const SubjectInfo& subject)
{
    return "Name: " + subject.name;
}

std::string SubjectDateText(int32_t startTime)
{
    return "Date: " + StartDateText(startTime) + "  at  " + StartTimeText(startTime);
}

void DrawSubjectBand(DrawSurface& surface, const SurfaceRect& rect, const SubjectInfo& subject,
                     int32_t startTime)
{
    surface.rectangle(rect);
    const int32_t mid = rect.left + 10 + (rect.right - rect.left) / 2;
    surface.drawText(SubjectNameText(subject), {rect.left + 10, rect.top + 4, mid, rect.bottom - 2},
                     TextAlign::Left, TextLayout::SingleLine);
    surface.drawText(SubjectDateText(startTime), {mid, rect.top + 4, rect.right, rect.bottom - 2},
                     TextAlign::Left, TextLayout::SingleLine);
}
