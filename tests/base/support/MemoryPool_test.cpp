#include "base/support/MemoryPool.h"

#include "CaptureStdout.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Record {
    void* link;
    int value = 7; // shows default construction
};

std::string leakWarning(const char* name, int live)
{
    CaptureStdout capture;
    {
        MemoryPool<Record> pool(name);
        std::vector<Record*> records;
        for (int i = 0; i < live; ++i)
            records.push_back(pool.alloc());
    }
    return capture.stop();
}

} // namespace

TEST(MemoryPool, GrowsInBlocksOf16AndHandsOutHighestAddressFirst)
{
    MemoryPool<Record> pool("test");
    std::vector<Record*> records;
    for (int i = 0; i < 16; ++i)
        records.push_back(pool.alloc());
    EXPECT_EQ(pool.blockCount(), 1);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(records[i], records[i - 1] - 1) << "record " << i;
    records.push_back(pool.alloc());
    EXPECT_EQ(pool.blockCount(), 2);
    EXPECT_EQ(pool.live(), 17);
    EXPECT_EQ(records.back()->value, 7);
    std::set<Record*> distinct(records.begin(), records.end());
    EXPECT_EQ(distinct.size(), 17u);
    for (Record* r : records)
        pool.release(r);
    EXPECT_EQ(pool.live(), 0);
}

TEST(MemoryPool, ReturnedRecordIsHandedOutAgainFirst)
{
    MemoryPool<Record> pool("test");
    Record* a = pool.alloc();
    Record* b = pool.alloc();
    pool.release(a);
    EXPECT_EQ(pool.alloc(), a);
    pool.release(b);
    pool.release(a);
    EXPECT_EQ(pool.alloc(), a);
    EXPECT_EQ(pool.alloc(), b);
    EXPECT_EQ(pool.blockCount(), 1);
    pool.release(a);
    pool.release(b);
}

TEST(MemoryPool, PushFreeLeavesLiveCountAlone)
{
    MemoryPool<Record> pool("test");
    Record* a = pool.alloc();
    pool.pushFree(a);
    EXPECT_EQ(pool.live(), 1);
    EXPECT_EQ(pool.alloc(), a);
    EXPECT_EQ(pool.live(), 2);
    pool.release(a);
    pool.release(a); // balance the count for the destructor
}

TEST(MemoryPool, RecordsNotAlignedForAPointerKeepTheirLinks)
{
    // Nine floats: every other record of a block starts off pointer alignment, as the curvature
    // records do.  The free list must still hand them back in order (and a sanitizer build flags
    // any link written through a misaligned pointer).
    struct Odd {
        float value[9];
    };
    static_assert(sizeof(Odd) % alignof(void*) != 0, "the record must not be pointer-sized");
    MemoryPool<Odd> pool("odd");
    std::vector<Odd*> records;
    for (int i = 0; i < 40; ++i) {
        records.push_back(pool.alloc());
        records.back()->value[8] = float(i);
    }
    EXPECT_EQ(pool.blockCount(), 3);
    for (Odd* r : records)
        pool.release(r);
    // Last returned, first handed out again.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        ASSERT_EQ(pool.alloc(), *it);
    EXPECT_EQ(pool.blockCount(), 3);
    for (Odd* r : records)
        pool.release(r);
}

TEST(MemoryPool, LeakWarnings)
{
    EXPECT_EQ(leakWarning("SbHeModelVz::hePool", 1),
              "Warning: SbHeModelVz::hePool leaked memory (1 element)!\n");
    EXPECT_EQ(leakWarning("StrokeCollider::segPool", 3),
              "Warning: StrokeCollider::segPool leaked memory (3 elements)!\n");
    EXPECT_EQ(leakWarning(nullptr, 2), "Warning: a pool leaked memory (2 elements)!\n");
    EXPECT_EQ(leakWarning("quiet", 0), "");
}

namespace {

struct HalfEdgeSized {
    void* link[5]; // as large as a half-edge record
};

#if defined(__linux__)
// The VmFlags line of the mapping that holds p in /proc/self/smaps ("" when not found).  A
// mapping's entry starts with its address range, "from-to perms ...", and ends with VmFlags.
std::string mappingFlags(const void* p)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p));
    bool inside = false;
    std::string line;
    while (std::getline(smaps, line)) {
        unsigned long long from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, perms) == 3) {
            inside = at >= from && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}
#endif

} // namespace

TEST(MemoryPool, ManyBlocksStayBlocksOf16)
{
    // Far more records than a huge page holds: every block still hands out its 16 records from
    // the highest address down, no record twice.
    MemoryPool<HalfEdgeSized> pool("large");
    const int count = 16 * 20000; // about 12 MB of records
    std::vector<HalfEdgeSized*> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        records.push_back(pool.alloc());
        records.back()->link[4] = records.back();
    }
    EXPECT_EQ(pool.blockCount(), count / 16);
    EXPECT_EQ(pool.live(), count);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(records[i]->link[4], records[i]);
        if (i % 16 != 0) {
            ASSERT_EQ(records[i], records[i - 1] - 1) << "record " << i;
        }
    }
    std::set<HalfEdgeSized*> distinct(records.begin(), records.end());
    EXPECT_EQ(distinct.size(), records.size());
    // The mapped runs are whole huge pages and hold most of the records.
    EXPECT_EQ(pool.mappedBytes() % hugePageBytes, 0u);
    EXPECT_GT(pool.mappedBytes(), sizeof(HalfEdgeSized) * count / 2);
    EXPECT_LT(pool.mappedBytes(), sizeof(HalfEdgeSized) * count + hugePageBytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The last records lie in memory offered as huge pages; the first ones do not (a small pool
    // stays on the heap).
    EXPECT_NE(mappingFlags(records.back()).find(" hg"), std::string::npos) << mappingFlags(records.back());
    EXPECT_EQ(mappingFlags(records.front()).find(" hg"), std::string::npos) << mappingFlags(records.front());
#endif
    for (HalfEdgeSized* r : records)
        pool.release(r);
    EXPECT_EQ(pool.live(), 0);
}
