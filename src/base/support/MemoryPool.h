#pragma once
// Pool of fixed-size records handed out from blocks of 16.  Blocks stay allocated until the pool is
// destroyed; returned records go to the front of a free list whose links live in the records' first
// word, so the pool keeps no bookkeeping per record beyond the live count.
//
// Records need not be pointer-aligned (a record of nine floats sits at every 36 bytes), so the
// link is copied in and out of a record's first bytes rather than stored through a pointer cast.
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>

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
        for (T* block : blocks)
            ::operator delete(static_cast<void*>(block));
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

    // Allocates one block and pushes its records in address order, so its last record is handed out first.
    void grow()
    {
        T* block = static_cast<T*>(::operator new(sizeof(T) * blockSize));
        blocks.push_back(block); // oldest first; the list grows by pages, never copied or doubled
        for (int i = 0; i < blockSize; ++i)
            pushFree(block + i);
    }

    int live() const { return liveCount; }
    int blockCount() const { return static_cast<int>(blocks.size()); }
    const char* poolName() const { return name; }

private:
    static_assert(sizeof(T) >= sizeof(void*), "pool records must hold a pointer");
    static T* nextOf(T* record)
    {
        T* next;
        std::memcpy(&next, static_cast<const void*>(record), sizeof next);
        return next;
    }

    T* freeHead = nullptr;
    std::deque<T*> blocks; // every block allocated, oldest first
    int liveCount = 0;
    const char* name;
};
