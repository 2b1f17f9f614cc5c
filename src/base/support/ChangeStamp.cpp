/*
 * One shared counter hands out stamps, distinct until it wraps.
 */
#include "base/support/ChangeStamp.h"

ChangeStamp changeStampCounter = 0;

ChangeStamp nextChangeStamp(ChangeStamp& stamp)
{
    stamp = changeStampCounter++;
    return stamp;
}
