#pragma once

// The strip with the subject's name and the date and time of the test, above every report on
// screen and on the printed page.

#include "acquisition/state.h"
#include "graphs/draw_surface.h"

void DrawSubjectBand(DrawSurface& surface, const SurfaceRect& rect, const SubjectInfo& subject,
                     int32_t startTime);
