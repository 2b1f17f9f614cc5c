#pragma once
// A standard-library allocator for large flat arrays (millions of entries for a large mesh):
// allocations of 2 MB and more are 2 MB aligned and offered to the kernel as huge pages, which
// spares most page faults when they are first filled and most TLB misses when they are read out of
// order.  Smaller ones come from operator new.  Stateless: any two compare equal.
#include <cstddef>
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
