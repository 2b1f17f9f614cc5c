// The real models convert; Coin's own reader reads every output, and the non-degenerate triangles
// Coin makes of the strips are exactly the input faces, orientation included, over the points as
// written: doubled points (spot's seams) joined.
#include "Fixture3ds.h"
#include "HeModel.h"
#include "Load3ds.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/details/SoFaceDetail.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

using namespace fixture3ds;

namespace {

struct Expected {
    const char* name;
    int points;           // as an independent reader counts them
    int faces;
    int joined;           // points at a position an earlier point has; the converter joins them
    int borderEdges;      // of the written surface
    std::size_t indices;  // coordIndex entries of the converter's strips
    uint64_t hash;        // FNV-1a of the written file, pins the output
};

uint64_t fnv1a(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

struct Triangles {
    std::vector<Face> all;
};

// Coin hands every corner of a strip triangle the triangle's face detail, its points in corner order.
void collect(void* data, SoCallbackAction*, const SoPrimitiveVertex* a, const SoPrimitiveVertex*,
             const SoPrimitiveVertex*)
{
    const SoDetail* detail = a->getDetail();
    ASSERT_TRUE(detail && detail->isOfType(SoFaceDetail::getClassTypeId()));
    const SoFaceDetail* face = static_cast<const SoFaceDetail*>(detail);
    ASSERT_EQ(face->getNumPoints(), 3);
    Face f;
    for (int i = 0; i < 3; ++i)
        f[i] = face->getPoint(i)->getCoordinateIndex();
    static_cast<Triangles*>(data)->all.push_back(f);
}

template <class T>
T* find(SoNode* root)
{
    SoSearchAction search;
    search.setType(T::getClassTypeId());
    search.apply(root);
    return search.getPath() ? static_cast<T*>(search.getPath()->getTail()) : nullptr;
}

void PrintTo(const Expected& e, std::ostream* out)
{
    *out << e.name;
}

class RealModel : public testing::TestWithParam<Expected> {};

} // namespace

TEST_P(RealModel, ConvertsAndCoinReadsTheStripsBack)
{
    const Expected& e = GetParam();
    const std::string input = std::string(MESHWEND_MODELS) + "/" + e.name + ".3ds";

    HeModel model;
    { Load3ds reader(input.c_str(), &model); }
    ASSERT_EQ(model.vertices.size(), std::size_t(e.points));
    ASSERT_EQ(model.triangles.size(), std::size_t(e.faces));
    // The points as written: every position once, in the order it first appears (all the doubled
    // points of these models can be joined).
    std::map<std::array<uint32_t, 3>, int> pointAt;
    std::vector<int> pointOf;
    std::vector<const HeVertex*> writtenPoints;
    for (const HeVertex* v : model.vertices) {
        std::array<uint32_t, 3> bits;
        std::memcpy(bits.data(), v->position, sizeof bits);
        const auto [at, added] = pointAt.emplace(bits, int(writtenPoints.size()));
        if (added)
            writtenPoints.push_back(v);
        pointOf.push_back(at->second);
    }
    ASSERT_EQ(writtenPoints.size(), std::size_t(e.points - e.joined));
    std::vector<Face> faces;
    for (const HeTriangle* t : model.triangles)
        faces.push_back({pointOf[t->v[0]->index], pointOf[t->v[1]->index], pointOf[t->v[2]->index]});

    const std::string output = freshFolder() + "/" + e.name + ".iv";
    const Conversion run = runWith({input, output}, output);
    EXPECT_EQ(run.console, e.joined ? "joined " + std::to_string(e.joined) + " duplicate points\n" : "");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.written);
    const std::vector<int> ids = coordIndex(run.file);
    EXPECT_EQ(ids.size(), e.indices);
    EXPECT_EQ(fnv1a(run.file), e.hash);
    EXPECT_EQ(stripTriangles(ids), canonical(faces));
    std::map<std::pair<int, int>, int> edgeUses;
    for (const Face& f : faces)
        for (int c = 0; c < 3; ++c)
            ++edgeUses[std::minmax(f[c], f[(c + 1) % 3])];
    EXPECT_EQ(std::count_if(edgeUses.begin(), edgeUses.end(), [](const auto& u) { return u.second == 1; }),
              e.borderEdges);

    SoDB::init();
    SoInput in;
    ASSERT_TRUE(in.openFile(output.c_str()));
    SoSeparator* root = SoDB::readAll(&in);
    ASSERT_NE(root, nullptr);
    root->ref();
    SoCoordinate3* coordinates = find<SoCoordinate3>(root);
    SoIndexedTriangleStripSet* strips = find<SoIndexedTriangleStripSet>(root);
    ASSERT_NE(coordinates, nullptr);
    ASSERT_NE(strips, nullptr);
    ASSERT_EQ(coordinates->point.getNum(), e.points - e.joined);
    for (int i = 0; i < e.points - e.joined; ++i)
        for (int c = 0; c < 3; ++c) {
            const float x = writtenPoints[i]->position[c];
            ASSERT_NEAR(coordinates->point[i][c], x, 1e-6 + 1e-6 * std::fabs(x)) << "point " << i;
        }
    EXPECT_EQ(strips->coordIndex.getNum(), int(e.indices));

    Triangles coin;
    SoCallbackAction action;
    action.addTriangleCallback(SoIndexedTriangleStripSet::getClassTypeId(), collect, &coin);
    action.apply(root);
    std::vector<Face> proper;
    std::size_t degenerate = 0;
    for (const Face& f : coin.all) {
        if (f[0] == f[1] || f[1] == f[2] || f[2] == f[0])
            ++degenerate;
        else
            proper.push_back(f);
    }
    EXPECT_EQ(canonical(proper), canonical(faces));
    // Every strip of k ids makes k - 2 triangles; the parity repair's extra ones are degenerate.
    const std::size_t stripCount = std::count(ids.begin(), ids.end(), -1);
    EXPECT_EQ(coin.all.size(), ids.size() - 3 * stripCount);
    EXPECT_EQ(degenerate, coin.all.size() - faces.size());
    root->unref();
}

INSTANTIATE_TEST_SUITE_P(Models, RealModel,
                         testing::Values(Expected{"cow", 2903, 5804, 0, 0, 8596, 1777378957039790299ull},
                                         Expected{"fandisk", 6475, 12946, 0, 0, 17046, 4125877436265709009ull},
                                         Expected{"spot", 3225, 5856, 295, 0, 8150, 14301806570161131399ull},
                                         Expected{"teapot", 3241, 6320, 0, 160, 6888, 17801954733163794089ull},
                                         Expected{"woody", 694, 1267, 0, 119, 2124, 1574086358051952634ull}),
                         [](const testing::TestParamInfo<Expected>& info) { return std::string(info.param.name); });
