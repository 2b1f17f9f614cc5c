// Subdivision against the memory budget: every entry point and object driver stops before a step
// whose faces would not fit, says how many steps it made, and leaves the mesh those steps give;
// memory that runs out inside a step is reported, never thrown.  The memory figure is set by the
// tests (a mebibyte: 1,024 faces), so nothing depends on the machine's memory.
#include "base/support/MemoryBudget.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/AdaptiveCriterion.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"

#include "CaptureStdout.h"
#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

using namespace SbWESubdivisionScheme;

namespace {

// Plans with the given physical memory while it lives.
class AssumedMemory {
public:
    explicit AssumedMemory(double bytes) { MemoryBudget::setPhysicalBytes(bytes); }
    ~AssumedMemory() { MemoryBudget::setPhysicalBytes(0.0); }
};

constexpr double mebibyte = 1024.0 * 1024.0; // 1,024 faces

struct Entry {
    const char* name;
    const char* where; // the reporting operation
    std::function<void(SbWingedEdge&, std::int32_t)> run;
};

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> list = {
        {"subdivide Loop", "SbWingedEdge::subdivide", [](SbWingedEdge& m, std::int32_t s) { m.subdivide(LOOP, s); }},
        {"subdivide Butterfly", "SbWingedEdge::subdivide",
         [](SbWingedEdge& m, std::int32_t s) { m.subdivide(BUTTERFLY, s); }},
        {"subdivide Catmull-Clark", "SbWingedEdge::subdivide",
         [](SbWingedEdge& m, std::int32_t s) { m.subdivide(CATMULL_CLARK, s); }},
        {"subdivide Doo-Sabin", "SbWingedEdge::subdivide",
         [](SbWingedEdge& m, std::int32_t s) { m.subdivide(DOO_SABIN, s); }},
        {"divide Loop", "SbWingedEdge::divide", [](SbWingedEdge& m, std::int32_t s) { m.divide(LOOP, s); }},
        {"divide Catmull-Clark", "SbWingedEdge::divide",
         [](SbWingedEdge& m, std::int32_t s) { m.divide(CATMULL_CLARK, s); }},
        {"object Loop", "SbWESubdivision::subdivideLoop",
         [](SbWingedEdge& m, std::int32_t s) { m.objects.front().subdivideLoop(s); }},
        {"object Butterfly", "SbWESubdivision::subdivideButterfly",
         [](SbWingedEdge& m, std::int32_t s) { m.objects.front().subdivideButterfly(s); }},
        {"object Catmull-Clark", "SbWESubdivision::subdivideCatmullClark",
         [](SbWingedEdge& m, std::int32_t s) { m.objects.front().subdivideCatmullClark(s, true); }},
        {"object Doo-Sabin", "SbWESubdivision::subdivideDooSabin",
         [](SbWingedEdge& m, std::int32_t s) { m.objects.front().subdivideDooSabin(s); }},
    };
    return list;
}

// An icosahedron, 20 faces: a triangle scheme's third step (1,280 faces) and a quad scheme's
// third (counted in triangles) pass 1,024.
SbWingedEdge icosahedron()
{
    SbWingedEdge mesh;
    StripModel::icosphere(1.0f, 0).buildInto(mesh);
    return mesh;
}

} // namespace

TEST(SbWESubdivisionBudget, HugeStepCountsStopWhereMemoryEnds)
{
    const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    for (const Entry& entry : entries()) {
        for (std::int32_t steps : {3, 30, largest}) {
            SCOPED_TRACE(std::string(entry.name) + ", " + std::to_string(steps) + " steps");
            SbWingedEdge mesh = icosahedron();
            std::string printed;
            {
                AssumedMemory memory(mebibyte);
                CaptureStdout out;
                entry.run(mesh, steps);
                printed = out.stop();
            }
            EXPECT_NE(printed.find(std::string(entry.where) + ": stopped after 2 of " + std::to_string(steps) +
                                   " steps: step 3 would make about"),
                      std::string::npos)
                << printed;
            EXPECT_LE(mesh.getNumFaces(), 1024);
            EXPECT_TRUE(WingedEdgeChecker::check(mesh));

            // The mesh two steps make, without a word.
            SbWingedEdge two = icosahedron();
            CaptureStdout quiet;
            entry.run(two, 2);
            EXPECT_EQ(quiet.stop(), "");
            EXPECT_EQ(fingerprint(mesh.objects.front()), fingerprint(two.objects.front()));
        }
    }
}

TEST(SbWESubdivisionBudget, EveryObjectOfTheMeshGetsTheStepsThatFitTheWhole)
{
    // 20 + 320 faces: at 1,024 only one Loop step fits the mesh (1,360 faces), though the
    // icosahedron alone would take two.
    SbWingedEdge mesh = icosahedron();
    StripModel::icosphere(1.0f, 2).buildInto(mesh, 1);
    AssumedMemory memory(mebibyte * 2.0);
    CaptureStdout out;
    mesh.subdivide(LOOP, 30);
    const std::string printed = out.stop();
    EXPECT_NE(printed.find("SbWingedEdge::subdivide: stopped after 1 of 30 steps"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("SbWESubdivision::"), std::string::npos) << printed;
    ASSERT_EQ(mesh.objects.size(), 2u);
    EXPECT_EQ(mesh.objects.front().faces.size(), 80u);
    EXPECT_EQ(mesh.objects.back().faces.size(), 1280u);
}

TEST(SbWESubdivisionBudget, AdaptiveStepsArePlannedByTheirMarkedFaces)
{
    for (std::int32_t scheme : {LOOP, BUTTERFLY}) {
        SCOPED_TRACE(scheme);
        const std::string where = scheme == LOOP ? "SbWESubdivision::subdivideLoop" : "SbWESubdivision::subdivideButterfly";

        // Half the faces marked at random in every step: the pass grows until a step would not
        // fit, and ends as the steps made give it.
        SbWingedEdge mesh = icosahedron();
        std::string printed;
        {
            AssumedMemory memory(mebibyte);
            CaptureStdout out;
            std::srand(7);
            mesh.subdivideAdaptive(scheme, 30, true, AdaptiveCriterion::RANDOM_FACES, 0.0, nullptr);
            printed = out.stop();
        }
        const std::string lead = where + ": stopped after ";
        const std::size_t at = printed.find(lead);
        ASSERT_NE(at, std::string::npos) << printed;
        const int made = std::atoi(printed.c_str() + at + lead.size());
        EXPECT_GE(made, 2) << printed;
        EXPECT_LE(mesh.getNumFaces(), 1024);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
        SbWingedEdge same = icosahedron();
        CaptureStdout quiet;
        std::srand(7);
        same.subdivideAdaptive(scheme, made, true, AdaptiveCriterion::RANDOM_FACES, 0.0, nullptr);
        EXPECT_EQ(quiet.stop(), "");
        // The refused step's marks stay on the faces; the records are those of the steps made.
        mesh.clearFlags();
        same.clearFlags();
        EXPECT_EQ(fingerprint(mesh.objects.front()), fingerprint(same.objects.front()));

        // On the cube the creases smooth out and the marks die away within four steps: the
        // later steps make nothing, so they neither count against a budget that a uniform
        // fourth step would pass nor keep the pass going (2^31 - 1 steps end at once).
        SbWingedEdge cube, four;
        StripModel::cubeStrips().buildInto(cube);
        StripModel::cubeStrips().buildInto(four);
        {
            AssumedMemory memory(mebibyte);
            CaptureStdout out;
            cube.subdivideAdaptive(scheme, std::numeric_limits<std::int32_t>::max(), true);
            EXPECT_EQ(out.stop(), "");
        }
        four.subdivideAdaptive(scheme, 4, true);
        EXPECT_GT(4 * cube.getNumFaces(), 1024 / 4);
        EXPECT_EQ(fingerprint(cube.objects.front()), fingerprint(four.objects.front()));
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// The process's address space now, in bytes.
std::size_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kilobytes = 0;
    while (status >> key)
        if (key == "VmSize:" && status >> kilobytes)
            break;
    return kilobytes * 1024;
}

// The death test's child: 30 steps with 256 MB of address space to spare.
[[noreturn]] void runOutOfMemory(const Entry& entry)
{
    MemoryBudget::setPhysicalBytes(1e30);
    SbWingedEdge mesh;
    StripModel::icosphere(1.0f, 2).buildInto(mesh);
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO); // the messages, where the death test reads
    const rlimit limit = {addressSpaceInUse() + (std::size_t(256) << 20), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    entry.run(mesh, 30);
    std::fflush(stdout);
    std::_Exit(mesh.getNumFaces() == 0 && WingedEdgeChecker::check(mesh) ? 0 : 1);
}

} // namespace

// A process whose address space is limited, while the estimate lets every step start: memory
// runs out inside a step, which reports it, drops the half-refined object and returns.
TEST(SbWESubdivisionBudgetDeathTest, MemoryRunningOutInsideAStepIsReportedNotThrown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Entry& entry : entries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EXIT(runOutOfMemory(entry), ::testing::ExitedWithCode(0), "out of memory in step [0-9]+ of 30");
    }
}
#endif
