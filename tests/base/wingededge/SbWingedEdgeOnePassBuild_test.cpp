// The construction merges vertices as the strips add them; it must give the records that adding
// every corner as its own vertex and merging the duplicates afterwards gives, field by field and
// in the same list order.  And the record pools hand their blocks back once a mesh is freed.
#include "base/wingededge/SbWERecordPool.h"
#include "base/wingededge/SbWingedEdge.h"

#include "CaptureStdout.h"
#include "MeshDescription.h"
#include "StripModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The two-pass construction: a vertex per new corner, merged by coordinate index afterwards.
void buildTwoPass(SbWingedEdge& mesh, const StripModel& model)
{
    mesh.objects.emplace_back(0);
    SbWEObject& object = mesh.objects.back();
    SbWingedEdge::nextEdgeId = 0;
    SbWingedEdge::nextFaceId = 0;
    const bool useNormals = !model.normals.empty() && model.normalIndex.size() == model.coordIndex.size();
    std::vector<std::size_t> strip; // positions in coordIndex
    auto flush = [&] {
        SbWEFace* previous = nullptr;
        int parity = 0;
        for (std::size_t t = 0; t + 2 < strip.size(); ++t) {
            std::size_t at[3] = {strip[t], strip[t + 1], strip[t + 2]};
            if (parity == 1)
                std::swap(at[0], at[2]);
            parity ^= 1;
            std::int32_t index[3];
            SbVec3f position[3], normal[3];
            for (int i = 0; i < 3; ++i) {
                index[i] = model.coordIndex[at[i]];
                position[i] = model.coordinates[std::size_t(index[i])];
                normal[i] = useNormals ? model.normals[std::size_t(model.normalIndex[at[i]])] : SbVec3f(0, 0, 0);
            }
            if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2]) {
                previous = nullptr;
                continue;
            }
            object.addTriangle(position, index, normal, parity == 1 ? 0 : 1, previous);
        }
        strip.clear();
    };
    for (std::size_t i = 0; i < model.coordIndex.size(); ++i) {
        if (model.coordIndex[i] == -1)
            flush();
        else
            strip.push_back(i);
    }
    flush();
    object.mergeDuplicateVertices();
    object.linkEdges();
    object.finishObject();
    object.stampObjectId();
    object.computeVertexNormals();
    object.renumber();
}

// Strips that come back to a point: (0, 1, 2, 3, 0) revisits point 0 in one strip, and a second
// strip runs along the first one's border the same way (inconsistent winding).
StripModel revisiting()
{
    StripModel m;
    m.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(1, 1, 0), SbVec3f(0, 1, 0),
                     SbVec3f(2, 0, 0), SbVec3f(2, 1, 0), SbVec3f(0.5f, 2, 0)};
    m.coordIndex = {0, 1, 3, 2, 6, 0, -1, 1, 4, 2, 5, -1, 3, 2, 6, -1};
    return m;
}

// Three triangles on the edge 0-1.
StripModel nonManifold()
{
    StripModel m;
    m.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, -1, 0), SbVec3f(0, 0, 1)};
    m.coordIndex = {0, 1, 2, -1, 1, 0, 3, -1, 0, 1, 4, -1};
    return m;
}

TEST(SbWingedEdgeOnePassBuild, SameRecordsAsMergingDuplicatesAfterwards)
{
    StripModel reversedCube = StripModel::cubeStrips();
    // Wind the second strip the other way.
    auto second = std::find(reversedCube.coordIndex.begin(), reversedCube.coordIndex.end(), -1) + 1;
    std::swap(*(second + 1), *(second + 2));
    const struct {
        const char* name;
        StripModel model;
    } cases[] = {
        {"torus", StripModel::torus(40, 20)},
        {"icosphere", StripModel::icosphere(1.0f, 2)},
        {"cube", StripModel::cubeStrips()},
        {"reversed cube side", reversedCube},
        {"cylinder", StripModel::cylinder(1.0f, 12, 5, 2.0f)},
        {"separate triangles", StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0),
                                                       SbVec3f(-1, 0, 0), SbVec3f(0, -1, 0)},
                                                      {{0, 1, 2}, {0, 3, 2}, {0, 3, 4}, {0, 4, 1}})},
        {"revisiting strips", revisiting()},
        {"non-manifold edge", nonManifold()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge onePass, twoPass;
        std::string onePassOutput, twoPassOutput;
        {
            CaptureStdout capture;
            c.model.buildInto(onePass);
            onePassOutput = capture.stop();
        }
        {
            CaptureStdout capture;
            buildTwoPass(twoPass, c.model);
            twoPassOutput = capture.stop();
        }
        EXPECT_EQ(onePassOutput, twoPassOutput);
        EXPECT_EQ(describeMesh(onePass), describeMesh(twoPass));
        EXPECT_GT(onePass.getNumFaces(), 0);
    }
}

TEST(SbWingedEdgeOnePassBuild, FreedMeshGivesItsBlocksBack)
{
#if defined(SB_WE_POOL_ASAN)
    GTEST_SKIP() << "under AddressSanitizer freed records wait in a quarantine and hold their blocks";
#endif
    const std::size_t before = SbWERecordPool<SbWEEdge>::reservedBytes();
    const std::size_t block = std::size_t(2) << 20;
    {
        SbWingedEdge mesh;
        StripModel::torus(200, 100).buildInto(mesh);
        // 60000 edges of about 100 bytes need three blocks.
        EXPECT_GE(SbWERecordPool<SbWEEdge>::reservedBytes(), 3 * block);
    }
    // At most one empty block stays for the next record.
    EXPECT_LE(SbWERecordPool<SbWEEdge>::reservedBytes(), before + block);
}

} // namespace
