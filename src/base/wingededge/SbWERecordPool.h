#pragma once
// Storage of the winged-edge records (vertices, edges, faces).  A mesh of a million triangles has
// millions of records; taking them from large blocks instead of one heap allocation each keeps
// them close together in creation order and spares the allocator.  Freed records are reused
// first.  When the last record of the type is freed the blocks are kept for the next mesh but
// their pages are handed back to the kernel lazily (it takes them only when it needs memory), so
// rebuilding a mesh does not pay for fresh pages again.  Blocks are 2 MB and offered to the
// kernel as huge pages, which saves most page faults on large meshes.
// Single-threaded, like the rest of the library.
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer a freed record is poisoned and waits in a quarantine before the pool
// hands it out again, so a stale pointer to a replaced record is reported instead of reading
// whatever record took its place.
#if defined(__SANITIZE_ADDRESS__)
#define SB_WE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SB_WE_POOL_ASAN 1
#endif
#endif
#if defined(SB_WE_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#define SB_WE_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SB_WE_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SB_WE_POOL_POISON(p, n) ((void)(p), (void)(n))
#define SB_WE_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

template <class T>
class SbWERecordPool {
public:
    static void* allocate(std::size_t size)
    {
        if (size != sizeof(T))
            return ::operator new(size);
        return instance().take();
    }
    static void release(void* record, std::size_t size)
    {
        if (!record)
            return;
        if (size != sizeof(T)) {
            ::operator delete(record);
            return;
        }
        instance().give(record);
    }
    // Records handed out and not yet freed.
    static std::size_t live() { return instance().liveCount; }
    // Bytes held in blocks, in use or kept.
    static std::size_t reservedBytes() { return (instance().blocks.size() + instance().spare.size()) * blockBytes; }

private:
    static constexpr std::size_t blockBytes = std::size_t(2) << 20;
    static constexpr std::size_t recordBytes =
        (sizeof(T) + alignof(T) - 1) / alignof(T) * alignof(T);
    static constexpr std::size_t perBlock = blockBytes / recordBytes;
    static_assert(sizeof(T) >= sizeof(void*), "records must hold a pointer");

    // Never destroyed, so records that outlive static destruction can still be freed.
    static SbWERecordPool& instance()
    {
        static SbWERecordPool* pool = new SbWERecordPool;
        return *pool;
    }

    void* take()
    {
        ++liveCount;
        if (freeHead) {
            void* r = freeHead;
            SB_WE_POOL_UNPOISON(r, recordBytes);
            freeHead = *static_cast<void**>(r);
            return r;
        }
        if (used == perBlock || blocks.empty()) {
            char* block = nullptr;
            if (!spare.empty()) {
                block = spare.back();
                spare.pop_back();
            } else {
                block = static_cast<char*>(std::aligned_alloc(blockBytes, blockBytes));
                if (!block)
                    throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
                madvise(block, blockBytes, MADV_HUGEPAGE);
#endif
            }
            blocks.push_back(block);
            used = 0;
        }
        void* r = blocks.back() + recordBytes * used++;
        SB_WE_POOL_UNPOISON(r, recordBytes);
        return r;
    }

    void give(void* record)
    {
#if defined(SB_WE_POOL_ASAN)
        SB_WE_POOL_POISON(record, recordBytes);
        quarantine.push_back(record);
        if (quarantine.size() > quarantineRecords) {
            void* oldest = quarantine.front();
            quarantine.pop_front();
            SB_WE_POOL_UNPOISON(oldest, sizeof(void*));
            *static_cast<void**>(oldest) = freeHead;
            freeHead = oldest;
            SB_WE_POOL_POISON(oldest, recordBytes);
        }
#else
        *static_cast<void**>(record) = freeHead;
        freeHead = record;
#endif
        if (--liveCount == 0) {
            // Reused in the order they were first handed out.
            for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
#if defined(__linux__) && defined(MADV_FREE)
                madvise(*b, blockBytes, MADV_FREE);
#endif
                spare.push_back(*b);
            }
            blocks.clear();
            freeHead = nullptr;
            used = 0;
#if defined(SB_WE_POOL_ASAN)
            quarantine.clear();
#endif
        }
    }

    std::vector<char*> blocks; // in use, the last one being filled
    std::vector<char*> spare;  // kept after the last record was freed, next to hand out last
    std::size_t used = 0;
    void* freeHead = nullptr;
    std::size_t liveCount = 0;
#if defined(SB_WE_POOL_ASAN)
    static constexpr std::size_t quarantineRecords = std::size_t(1) << 18;
    std::deque<void*> quarantine; // freed records, oldest first, not yet on the free list
#endif
};

// Gives a record class its pool: put SB_WE_POOLED(Class) in the class body.
#define SB_WE_POOLED(Class)                                                                   \
    static void* operator new(std::size_t size) { return SbWERecordPool<Class>::allocate(size); } \
    static void operator delete(void* p, std::size_t size) { SbWERecordPool<Class>::release(p, size); }
