// Which triangles of a half-edge model lie on a piece of surface with a border: closed and open
// pieces alone and together in one model, pieces that touch only at a corner, and a model without
// its links.
#include "base/halfedge/SbHeModelVz.h"
#include "base/halfedge/borderedComponents.h"
#include "base/wingededge/SbWingedEdge.h"

#include "StripModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pieces of the models, each moved along x so that none touches another, as one strip set.
StripModel side(const std::vector<StripModel>& pieces)
{
    StripModel all;
    float x = 0;
    for (const StripModel& piece : pieces) {
        const std::int32_t offset = std::int32_t(all.coordinates.size());
        for (const SbVec3f& p : piece.coordinates)
            all.coordinates.push_back(p + SbVec3f(x, 0, 0));
        for (std::int32_t i : piece.coordIndex)
            all.coordIndex.push_back(i == -1 ? -1 : i + offset);
        x += 5.0f;
    }
    return all;
}

// How many triangles are marked, and the marks of the triangles from `first` on of `count`.
int marked(const std::vector<char>& bordered, std::size_t first, std::size_t count)
{
    int n = 0;
    for (std::size_t t = first; t < first + count && t < bordered.size(); ++t)
        n += bordered[t] ? 1 : 0;
    return n;
}

std::vector<char> marksOf(const StripModel& model, SbHeModelVz& he)
{
    SbWingedEdge mesh;
    model.buildInto(mesh);
    he.build(mesh);
    std::vector<char> bordered = {1, 2, 3}; // replaced
    borderedComponents(he, bordered);
    return bordered;
}

} // namespace

TEST(borderedComponents, ClosedPiecesHaveNoBorderOpenOnesAllOfTheirTriangles)
{
    const StripModel sphere = StripModel::icosphere(1.0f, 2);                     // 320 triangles
    const StripModel holed = StripModel::icosphere(1.0f, 2).withHoleAt(SbVec3f(0, 0, 1)); // 319
    const StripModel sheet = StripModel::heightField(3, 0.3f, [](float, float) { return 0.0f; }); // 72
    struct Case {
        const char* name;
        std::vector<StripModel> pieces;
        std::vector<int> triangles, open;
    };
    const std::vector<Case> cases = {
        {"closed sphere", {sphere}, {320}, {0}},
        {"sphere with a hole", {holed}, {319}, {319}},
        {"sheet", {sheet}, {72}, {72}},
        {"closed, open, closed", {sphere, sheet, sphere}, {320, 72, 320}, {0, 72, 0}},
        {"open, closed, open", {holed, sphere, sheet}, {319, 320, 72}, {319, 0, 72}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SbHeModelVz he;
        const std::vector<char> bordered = marksOf(side(c.pieces), he);
        ASSERT_EQ(bordered.size(), he.triangles.size());
        std::size_t first = 0;
        for (std::size_t k = 0; k < c.pieces.size(); ++k) {
            EXPECT_EQ(marked(bordered, first, std::size_t(c.triangles[k])), c.open[k]) << "piece " << k;
            first += std::size_t(c.triangles[k]);
        }
        EXPECT_EQ(first, bordered.size());
    }
}

TEST(borderedComponents, PiecesJoinAcrossEdgesNotAtCorners)
{
    // Two tetrahedra sharing one corner: the model sees one vertex with two fans, but each
    // tetrahedron is closed across its own edges.  A closed tetrahedron and an open square
    // that touch at a corner: only the square is open.
    StripModel pair = StripModel::tetrahedron();
    StripModel other = StripModel::tetrahedron();
    const std::int32_t offset = std::int32_t(pair.coordinates.size());
    for (std::size_t i = 1; i < other.coordinates.size(); ++i)
        pair.coordinates.push_back(other.coordinates[i] * -1.0f + other.coordinates[0] * 2.0f);
    for (std::int32_t i : other.coordIndex)
        pair.coordIndex.push_back(i <= 0 ? i : i - 1 + offset);
    SbHeModelVz he;
    std::vector<char> bordered = marksOf(pair, he);
    ASSERT_EQ(bordered.size(), 8u);
    EXPECT_EQ(marked(bordered, 0, 8), 0);

    StripModel touching = StripModel::tetrahedron();
    const std::int32_t base = std::int32_t(touching.coordinates.size());
    const SbVec3f corner = touching.coordinates[0];
    touching.coordinates.push_back(corner + SbVec3f(1, 0, 0));
    touching.coordinates.push_back(corner + SbVec3f(1, 1, 0));
    touching.coordinates.push_back(corner + SbVec3f(0, 1, 0));
    touching.coordIndex.insert(touching.coordIndex.end(), {-1, 0, base, base + 2, base + 1});
    SbHeModelVz he2;
    bordered = marksOf(touching, he2);
    ASSERT_EQ(bordered.size(), 6u);
    EXPECT_EQ(marked(bordered, 0, 4), 0);
    EXPECT_EQ(marked(bordered, 4, 2), 2);
}

TEST(borderedComponents, AModelWithoutItsLinksTellsNothing)
{
    SbHeModelVz empty;
    std::vector<char> bordered = {1};
    borderedComponents(empty, bordered);
    EXPECT_TRUE(bordered.empty());
    // Added but never finalized: no links yet.
    SbHeModelVz unfinished;
    unfinished.add(SbVec3f(0, 0, 0), 0);
    unfinished.add(SbVec3f(1, 0, 0), 1);
    unfinished.add(SbVec3f(0, 1, 0), 2);
    unfinished.add(0, 1, 2, 0);
    bordered = {1};
    borderedComponents(unfinished, bordered);
    EXPECT_TRUE(bordered.empty());
    unfinished.finalize();
    borderedComponents(unfinished, bordered);
    EXPECT_EQ(bordered, std::vector<char>{1});
}
