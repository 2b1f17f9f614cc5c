#pragma once
// Memory mapped from the system in whole huge pages (2 MB), aligned to their size and offered to
// the kernel as huge pages, for storage that fills many megabytes at once: a huge page costs one
// page fault where 4 kB pages cost 512, and far fewer TLB misses when it is read out of order.
// Where the system has no such mappings, the memory comes from the heap, aligned alike.
#include <cstddef>

constexpr std::size_t hugePageBytes = std::size_t(2) << 20;

// bytes rounded up to whole huge pages.
constexpr std::size_t wholeHugePages(std::size_t bytes)
{
    return (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
}

// At least bytes (rounded up to whole huge pages) of zeroed memory aligned to a huge page;
// throws std::bad_alloc when there is none.
void* mapHugePages(std::size_t bytes);
// Gives back memory from mapHugePages; bytes as asked for there.
void unmapHugePages(void* memory, std::size_t bytes);
