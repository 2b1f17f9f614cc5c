#include "base/wingededge/subdivision/SbWEAdaptive.h"

void SbWEAdaptive::markFacesByCriterion(SbWEObject&, std::int32_t, double, const void*, std::int32_t)
{
}
