#include "reports/subject_band.h"

// Placeholder until the band is drawn.
void DrawSubjectBand(DrawSurface&, const SurfaceRect&, const SubjectInfo&, int32_t) {}
