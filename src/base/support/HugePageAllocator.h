#pragma once
// A standard-library allocator for large flat arrays (millions of entries for a large mesh):
// allocations of 2 MB and more are 2 MB aligned and offered to the kernel as huge pages, which
// spares most page faults when they are first filled and most TLB misses when they are read out of
// order.  Smaller ones come from operator new.  Stateless: any two compare equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

template <class T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < hugeBytes)
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignment)));
        const std::size_t rounded = (bytes + hugeBytes - 1) / hugeBytes * hugeBytes;
        void* p = std::aligned_alloc(hugeBytes, rounded);
        if (!p)
            throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(p, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < hugeBytes)
            ::operator delete(p, std::align_val_t(alignment));
        else
            std::free(p);
    }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const HugePageAllocator<U>&) const noexcept
    {
        return false;
    }

private:
    static constexpr std::size_t hugeBytes = std::size_t(2) << 20;
    static constexpr std::size_t alignment =
        alignof(T) > alignof(std::max_align_t) ? alignof(T) : alignof(std::max_align_t);
};

// A vector whose storage comes from HugePageAllocator.
template <class T>
using HugeVector = std::vector<T, HugePageAllocator<T>>;

// Gives a plain vector room for n entries, of which every whole 2 MB page is offered to the kernel
// as a huge page before anything is written there; for working arrays that a pass fills afresh
// (what the vector held is dropped when it has to grow).  Filling such an array page by page
// costs a page fault for every 4 kB, far more than the one fault for each 2 MB.
template <class T>
void reserveOnHugePages(std::vector<T>& v, std::size_t n)
{
    if (v.capacity() >= n)
        return;
    std::vector<T>().swap(v);
    v.reserve(n);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(v.data()) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(v.data() + n) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}
