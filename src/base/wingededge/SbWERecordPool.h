#pragma once
// Storage of the winged-edge records (vertices, edges, faces).  A mesh of a million triangles has
// millions of records; taking them from large blocks instead of one heap allocation each keeps
// them close together in creation order and spares the allocator.  Every block keeps its own
// free list and count of records in use; a block whose last record is freed goes back to the
// system, so destroying a mesh returns its memory.  One empty block is kept, so that a record
// freed and taken again at a block's edge does not map and unmap the block each time; while a
// SbWEPoolPages scope lives (a mesh operation that frees records and makes more, step after
// step), every emptied block is kept for the next records.  Blocks are 2 MB, aligned to their
// size (a record finds its block by masking its address) and offered to the kernel as huge
// pages, which saves most page faults on large meshes.
// Single-threaded, like the rest of the library.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer a freed record is poisoned and waits in a quarantine before the pool
// frees it for reuse, so a stale pointer to a replaced record is reported instead of reading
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
#endif

// Living SbWEPoolPages scopes: while above 0 the pools keep their emptied blocks.
inline int sbWEPoolKeepDepth = 0;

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
    static std::size_t live()
    {
#if defined(SB_WE_POOL_ASAN)
        return instance().liveCount - instance().quarantine.size();
#else
        return instance().liveCount;
#endif
    }
    // Bytes held in blocks, the kept empty ones included.
    static std::size_t reservedBytes() { return instance().blockCount * blockBytes; }
    // Returns the kept empty blocks but one to the system.
    static void trim() { instance().trimSpares(); }

private:
    static constexpr std::size_t blockBytes = std::size_t(2) << 20;
    static constexpr std::size_t recordBytes =
        (sizeof(T) + alignof(T) - 1) / alignof(T) * alignof(T);
    static_assert(sizeof(T) >= sizeof(void*), "records must hold a pointer");

    // The head of every block.
    struct Block {
        Block* prevOpen;    // blocks with room, most recently opened first
        Block* nextOpen;
        void* freeHead;     // freed records of this block
        std::size_t live;   // records of this block in use
        std::size_t used;   // records ever handed out from the untouched tail
    };
    static constexpr std::size_t headBytes =
        (sizeof(Block) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    static constexpr std::size_t perBlock = (blockBytes - headBytes) / recordBytes;

    // Never destroyed, so records that outlive static destruction can still be freed.
    static SbWERecordPool& instance()
    {
        static SbWERecordPool* pool = new SbWERecordPool;
        return *pool;
    }

    static char* recordsOf(Block* b) { return reinterpret_cast<char*>(b) + headBytes; }
    static Block* blockOf(void* record)
    {
        return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(record) & ~(blockBytes - 1));
    }

    static Block* newBlock()
    {
        void* memory = nullptr;
#if defined(__linux__)
        // Map twice the size and keep the aligned middle.
        void* raw = mmap(nullptr, 2 * blockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + blockBytes - 1) & ~(blockBytes - 1);
        if (aligned > start)
            munmap(raw, aligned - start);
        if (aligned + blockBytes < start + 2 * blockBytes)
            munmap(reinterpret_cast<void*>(aligned + blockBytes), start + 2 * blockBytes - aligned - blockBytes);
        memory = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
        madvise(memory, blockBytes, MADV_HUGEPAGE);
#endif
#else
        memory = std::aligned_alloc(blockBytes, blockBytes);
        if (!memory)
            throw std::bad_alloc();
#endif
        return new (memory) Block{nullptr, nullptr, nullptr, 0, 0};
    }

    static void freeBlock(Block* b)
    {
#if defined(SB_WE_POOL_ASAN)
        ASAN_UNPOISON_MEMORY_REGION(b, blockBytes);
#endif
#if defined(__linux__)
        munmap(b, blockBytes);
#else
        std::free(b);
#endif
    }

    void open(Block* b)
    {
        b->prevOpen = nullptr;
        b->nextOpen = firstOpen;
        if (firstOpen)
            firstOpen->prevOpen = b;
        firstOpen = b;
    }

    void close(Block* b)
    {
        if (b->prevOpen)
            b->prevOpen->nextOpen = b->nextOpen;
        else
            firstOpen = b->nextOpen;
        if (b->nextOpen)
            b->nextOpen->prevOpen = b->prevOpen;
        b->prevOpen = b->nextOpen = nullptr;
    }

    void* take()
    {
        if (!firstOpen) {
            if (spare) {
                Block* b = spare;
                spare = b->nextOpen;
                --spareCount;
                open(new (b) Block{nullptr, nullptr, nullptr, 0, 0});
            } else {
                open(newBlock());
                ++blockCount;
            }
        }
        Block* b = firstOpen;
        void* r = nullptr;
        if (b->freeHead) {
            r = b->freeHead;
            b->freeHead = *static_cast<void**>(r);
        } else {
            r = recordsOf(b) + recordBytes * b->used++;
        }
        if (++b->live == perBlock)
            close(b);
        ++liveCount;
        return r;
    }

    void give(void* record)
    {
#if defined(SB_WE_POOL_ASAN)
        ASAN_POISON_MEMORY_REGION(record, recordBytes);
        quarantine.push_back(record);
        if (quarantine.size() <= quarantineRecords)
            return;
        record = quarantine.front();
        quarantine.pop_front();
        ASAN_UNPOISON_MEMORY_REGION(record, recordBytes);
#endif
        Block* b = blockOf(record);
        const bool wasFull = b->live == perBlock;
        *static_cast<void**>(record) = b->freeHead;
        b->freeHead = record;
        --liveCount;
        if (--b->live == 0) {
            if (!wasFull)
                close(b);
            if (!spare || sbWEPoolKeepDepth > 0) {
                b->nextOpen = spare;
                spare = b;
                ++spareCount;
            } else {
                freeBlock(b);
                --blockCount;
            }
            return;
        }
        if (wasFull)
            open(b);
    }

    void trimSpares()
    {
        while (spareCount > 1) {
            Block* b = spare;
            spare = b->nextOpen;
            --spareCount;
            freeBlock(b);
            --blockCount;
        }
    }

    Block* firstOpen = nullptr;
    Block* spare = nullptr; // empty blocks kept for the next records, linked through nextOpen
    std::size_t spareCount = 0;
    std::size_t blockCount = 0;
    std::size_t liveCount = 0;
#if defined(SB_WE_POOL_ASAN)
    static constexpr std::size_t quarantineRecords = std::size_t(1) << 18;
    std::deque<void*> quarantine; // freed records, oldest first, not yet given back to their blocks
#endif
};

// Gives a record class its pool: put SB_WE_POOLED(Class) in the class body.
#define SB_WE_POOLED(Class)                                                                   \
    static void* operator new(std::size_t size) { return SbWERecordPool<Class>::allocate(size); } \
    static void operator delete(void* p, std::size_t size) { SbWERecordPool<Class>::release(p, size); }
