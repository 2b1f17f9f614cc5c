#pragma once
// Keeps the memory a program frees for its next allocations instead of handing it back to the
// system at once: blocks up to 32 MB come from the heap, and up to 64 MB of free space at its top
// stay mapped.  An interactive frame with the software GL driver allocates and frees megabytes of
// driver buffers (more with smoothed lines); handed back after each frame, every page of them
// faults again in the next one, which can cost more than the drawing itself.  For programs, at
// start-up; a no-op where the C library offers no such setting.
void retainFreedHeapMemory();
