/*
 * Physical memory from the system, or a positive value set in its place, and a face limit scaled
 * from it.
 */
#include "base/support/MemoryBudget.h"

#include <unistd.h>

double MemoryBudget::assumedBytes = 0.0;

double MemoryBudget::physicalBytes()
{
    if (assumedBytes > 0.0)
        return assumedBytes;
    const double pages = double(sysconf(_SC_PHYS_PAGES));
    const double pageSize = double(sysconf(_SC_PAGE_SIZE));
    return pages > 0 && pageSize > 0 ? pages * pageSize : 4.0e9;
}

void MemoryBudget::setPhysicalBytes(double bytes)
{
    assumedBytes = bytes > 0.0 ? bytes : 0.0;
}

double MemoryBudget::faceLimit()
{
    // One face per kB: 16 GiB gives 16,777,216.
    return physicalBytes() / 1024.0;
}
