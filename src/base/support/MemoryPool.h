#pragma once
// Pool of fixed-size records handed out from blocks of 16.  Blocks stay allocated until the pool is
// destroyed; returned records go to the front of a free list whose links live in the records' first
// word, so the pool keeps no bookkeeping per record beyond the live count.
//
// Blocks are cut from runs of memory rather than allocated one by one: the first run holds one
// block and every further run twice as many as the one before, so a small pool stays small,
// until a run would fill a huge page; from then on every run is whole huge pages mapped from the
// system (HugePageMemory.h).  A pool of millions of records (a large model's half-edges) then
// makes one system allocation and one page fault per 2 MB instead of one allocation per block
// and one fault per 4 kB, and its records, read in ring order across the model, miss the TLB far
// less.
//
// Records need not be pointer-aligned (a record of nine floats sits at every 36 bytes), so the
// link is copied in and out of a record's first bytes rather than stored through a pointer cast.
#include "base/support/HugePageMemory.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

template <class T>
class MemoryPool {
public:
    static constexpr int blockSize = 16;

    explicit MemoryPool(const char* name = nullptr) : name(name) {}
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Reports records still handed out, then frees every block, live records included.
    ~MemoryPool()
    {
        if (liveCount > 0)
            std::printf("Warning: %s leaked memory (%i element%s)!\n", name ? name : "a pool",
                        liveCount, liveCount < 2 ? "" : "s");
        for (const Run& run : runs) {
            if (run.mapped)
                unmapHugePages(run.memory, run.bytes);
            else
                ::operator delete(run.memory);
        }
    }

    // Hands out one default-constructed record, growing by a block when none is free.
    T* alloc()
    {
        if (!freeHead)
            grow();
        void* storage = freeHead;
        freeHead = nextOf(freeHead);
        ++liveCount;
        return new (storage) T;
    }

    // Returns a record to the pool; its destructor is not run.
    void release(T* record)
    {
        pushFree(record);
        --liveCount;
    }

    // Puts a record on the free list without touching the live count.
    void pushFree(T* record)
    {
        std::memcpy(static_cast<void*>(record), &freeHead, sizeof freeHead);
        freeHead = record;
    }

    // Takes one block and pushes its records in address order, so its last record is handed out first.
    void grow()
    {
        if (runBlocksLeft == 0)
            newRun();
        T* block = runNext;
        runNext += blockSize;
        --runBlocksLeft;
        ++blocks;
        for (int i = 0; i < blockSize; ++i)
            pushFree(block + i);
    }

    int live() const { return liveCount; }
    int blockCount() const { return blocks; }
    // Bytes of the runs mapped from the system, which a heap count does not see.
    std::size_t mappedBytes() const
    {
        std::size_t bytes = 0;
        for (const Run& run : runs)
            if (run.mapped)
                bytes += run.bytes;
        return bytes;
    }
    const char* poolName() const { return name; }

private:
    static_assert(sizeof(T) >= sizeof(void*), "pool records must hold a pointer");
    static T* nextOf(T* record)
    {
        T* next;
        std::memcpy(&next, static_cast<const void*>(record), sizeof next);
        return next;
    }

    static constexpr std::size_t blockBytes = sizeof(T) * blockSize;

    // Memory that blocks are cut from, in order: from the heap, or mapped in huge pages.
    struct Run {
        void* memory;
        std::size_t bytes;
        bool mapped;
    };

    // The next run: twice the blocks of the last one, or whole huge pages once that reaches one.
    void newRun()
    {
        std::size_t count = runs.empty() ? 1 : 2 * lastRunBlocks;
        Run run{nullptr, count * blockBytes, false};
        if (run.bytes >= hugePageBytes) {
            run.bytes = wholeHugePages(blockBytes);
            count = run.bytes / blockBytes;
            run.memory = mapHugePages(run.bytes);
            run.mapped = true;
        } else {
            run.memory = ::operator new(run.bytes);
        }
        runs.push_back(run);
        lastRunBlocks = count;
        runNext = static_cast<T*>(run.memory);
        runBlocksLeft = count;
    }

    T* freeHead = nullptr;
    std::vector<Run> runs; // every run taken, oldest first
    T* runNext = nullptr;  // the next block of the newest run
    std::size_t runBlocksLeft = 0;
    std::size_t lastRunBlocks = 0;
    int blocks = 0; // blocks taken from the runs
    int liveCount = 0;
    const char* name;
};
