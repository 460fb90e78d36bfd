#pragma once

// The strip with the subject's name and the date and time of the test, above every report on
// screen; the printed page shows the same two texts in its subject box.

#include "core/model/subject.h"
#include "core/render/draw_surface.h"

#include <string>

// "Name: " and the name.
std::string subjectNameText(const SubjectInfo& subject);
// "Date: ", the test's date, "  at  " and its time, in local time; an empty date or time when
// the start time cannot be shown, the words stay.
std::string subjectDateText(int32_t startTime);

// Outlined and filled with the surface's pen and brush, the name in the left half and the date
// in the right.
void drawSubjectBand(DrawSurface& surface, const SurfaceRect& rect, const SubjectInfo& subject,
                     int32_t startTime);
