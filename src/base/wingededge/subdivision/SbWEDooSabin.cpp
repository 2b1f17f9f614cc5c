/*
 * Runs one Doo-Sabin step by handing the dual split its simple averaging corner rule.
 */
#include "base/wingededge/subdivision/SbWEDooSabin.h"

#include "base/wingededge/subdivision/SbWEDooSabinMask.h"
#include "base/wingededge/subdivision/SbWEDualSplit.h"

void SbWEDooSabin::step(SbWEObject& object)
{
    SbWEDualSplit::split(object, SbWEDooSabinMask::cornerPoint);
}
