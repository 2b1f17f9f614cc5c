/*
 * Rounds requests to whole huge pages. On Linux it maps one page extra and trims both ends to an
 * aligned span; elsewhere it takes aligned heap memory.
 */
#include "base/support/HugePageMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* mapHugePages(std::size_t bytes)
{
    // Zero bytes still map one huge page, and unmapping rounds the same way, so the lengths match.
    const std::size_t length = wholeHugePages(bytes ? bytes : 1);
#if defined(__linux__)
    // Map one huge page more than asked and keep the aligned part.
    void* raw = mmap(nullptr, length + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    // With 2 MB pages and a start at 3 MB, aligned is 4 MB, and 1 MB is trimmed at each end.
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + length + hugePageBytes;
    if (aligned + length < end)
        munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
#else
    void* p = std::aligned_alloc(hugePageBytes, length);
    if (!p)
        throw std::bad_alloc();
    // Anonymous mappings arrive zeroed, but heap memory does not, hence the memset.
    std::memset(p, 0, length);
    return p;
#endif
}

void unmapHugePages(void* memory, std::size_t bytes)
{
    if (!memory)
        return;
#if defined(__linux__)
    munmap(memory, wholeHugePages(bytes ? bytes : 1));
#else
    (void)bytes;
    std::free(memory);
#endif
}
