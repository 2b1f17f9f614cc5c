// A model that reaches the converter split over two 3DS objects, as every model above 65,535
// points must, draws the silhouette of the model itself: the cut between the objects leaves no
// border lines, in the extracted line set and in the picture.
#include "LinePixels.h"
#include "RenderHarness.h"
#include "SampleModel.h"
#include "SilhouetteRig.h"
#include "StripModel.h"
#include "TestFiles.h"

#include "base/wingededge/SbWingedEdge.h"
#include "lines/LineModes.h"

#include <Inventor/SbBox.h>
#include <Inventor/nodes/SoOrthographicCamera.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using Triangle = std::array<std::int32_t, 3>;

struct Object {
    std::vector<SbVec3f> points;
    std::vector<Triangle> faces;
};

// A 3DS file of the given objects, as an exporter writes one: main chunk, editor data, one named
// object with a triangle mesh (point list, face list) per object.
std::string threeDs(const std::vector<Object>& objects)
{
    auto u16 = [](unsigned v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; };
    auto u32 = [&](std::uint32_t v) { return u16(v & 0xffff) + u16(v >> 16); };
    auto f32 = [&](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    };
    auto chunk = [&](unsigned id, const std::string& content) {
        return u16(id) + u32(std::uint32_t(6 + content.size())) + content;
    };
    std::string editor;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::string points = u16(unsigned(objects[i].points.size()));
        for (const SbVec3f& p : objects[i].points)
            points += f32(p[0]) + f32(p[1]) + f32(p[2]);
        std::string faces = u16(unsigned(objects[i].faces.size()));
        for (const Triangle& f : objects[i].faces)
            faces += u16(f[0]) + u16(f[1]) + u16(f[2]) + u16(0);
        editor += chunk(0x4000, "part" + std::to_string(i) + std::string(1, '\0') +
                                    chunk(0x4100, chunk(0x4110, points) + chunk(0x4120, faces)));
    }
    return chunk(0x4D4D, chunk(0x3D3D, editor));
}

// The model's triangles cut in two by the plane x = the middle of their centres; each side is an
// object with its own copy of the points it uses.
std::vector<Object> cutInTwo(const StripModel& model)
{
    const std::vector<Triangle> triangles = SampleModel::triangles(model);
    std::vector<float> centre;
    for (const Triangle& t : triangles)
        centre.push_back(model.coordinates[t[0]][0] + model.coordinates[t[1]][0] + model.coordinates[t[2]][0]);
    std::vector<float> sorted = centre;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const float middle = sorted[sorted.size() / 2];
    std::vector<Object> halves(2);
    std::vector<std::map<int, int>> local(2);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const int side = centre[i] < middle ? 0 : 1;
        Triangle f = triangles[i];
        for (std::int32_t& c : f) {
            const auto [at, added] = local[side].emplace(c, int(halves[side].points.size()));
            if (added)
                halves[side].points.push_back(model.coordinates[c]);
            c = at->second;
        }
        halves[side].faces.push_back(f);
    }
    return halves;
}

// The extracted line set as sorted segments, each from its smaller end point.
std::vector<std::array<float, 6>> segmentsOf(const LineSetSnapshot& lines)
{
    std::vector<std::array<float, 6>> out;
    for (auto [a, b] : lines.segments()) {
        const std::array<float, 3> p{a[0], a[1], a[2]}, q{b[0], b[1], b[2]};
        const auto& first = std::min(p, q);
        const auto& second = std::max(p, q);
        out.push_back({first[0], first[1], first[2], second[0], second[1], second[2]});
    }
    std::sort(out.begin(), out.end());
    return out;
}

int borderEdges(const SbWingedEdge& mesh)
{
    int n = 0;
    for (const SbWEObject& o : mesh.objects)
        for (const SbWEEdge& e : o.edges)
            n += !e.face1 || !e.face2;
    return n;
}

// The model drawn flat grey with the silhouette node drawing its lines (green) itself.
std::string pictureScene(const StripModel& model)
{
    return "#Inventor V2.1 ascii\nSeparator {\n LightModel { model BASE_COLOR }\n BaseColor { rgb 0.5 0.5 0.5 }\n"
           " SoGenerateWingedEdge { " +
           model.inventorText() + " }\n SoGenerateSilhouette { sendLines FALSE antialiasing FALSE }\n}\n";
}

class SplitModelSilhouette : public ::testing::Test {
protected:
    void SetUp() override { cameraStaticMode = meshZigZagMode = triangleChunkMode = 0; }
};

} // namespace

TEST_F(SplitModelSilhouette, TheCutBetweenTwoObjectsDrawsNoLine)
{
    StripModel whole, split;
    std::string error;
    ASSERT_TRUE(SampleModel::load("cow", whole, error)) << error;
    const std::vector<Object> halves = cutInTwo(whole);
    const std::string path = outputPath("cow-in-two.3ds");
    std::ofstream(path, std::ios::binary) << threeDs(halves);
    ASSERT_TRUE(SampleModel::convert(path, split, error)) << error;
    std::remove(path.c_str());
    ASSERT_GT(halves[0].points.size() + halves[1].points.size(), whole.coordinates.size());
    EXPECT_EQ(split.coordinates.size(), whole.coordinates.size());
    EXPECT_EQ(SampleModel::triangles(split).size(), SampleModel::triangles(whole).size());

    SbBox3f box;
    for (const SbVec3f& p : whole.coordinates)
        box.extendBy(p);
    SilhouetteRig wholeRig(whole.inventorText(), "", 200, 200), splitRig(split.inventorText(), "", 200, 200);
    ASSERT_TRUE(wholeRig.valid() && splitRig.valid());
    wholeRig.render();
    splitRig.render();
    ASSERT_TRUE(wholeRig.mesh() && splitRig.mesh());
    EXPECT_EQ(borderEdges(*splitRig.mesh()), borderEdges(*wholeRig.mesh()));
    EXPECT_EQ(borderEdges(*wholeRig.mesh()), 0);
    // Views along z and y see the cut plane x = const edge-on, the view along x face-on; one oblique.
    for (const SbVec3f& view : {SbVec3f(0, 0, -1), SbVec3f(1, 0, 0), SbVec3f(0, -1, 0), SbVec3f(-0.6f, -0.5f, -0.62f)}) {
        SCOPED_TRACE(testing::Message() << "view " << view[0] << " " << view[1] << " " << view[2]);
        // The lines themselves: the same edges of the same surface.
        wholeRig.lookOrthographic(view, 14.0f);
        splitRig.lookOrthographic(view, 14.0f);
        const std::vector<std::array<float, 6>> expected = segmentsOf(wholeRig.render());
        const std::vector<std::array<float, 6>> got = segmentsOf(splitRig.render());
        std::vector<std::array<float, 6>> onlyOne;
        std::set_symmetric_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                                      std::back_inserter(onlyOne));
        // The two meshes number their points and triangles differently, and a few edges next to a
        // contour may come out the other way; the cut's borders would be a fifth of the lines.
        EXPECT_GT(expected.size(), 100u);
        EXPECT_LE(onlyOne.size(), expected.size() / 25) << "of " << expected.size() << " segments";

        // The pictures: the same line pixels.
        SbVec3f d = view;
        d.normalize();
        SoOrthographicCamera* camera = new SoOrthographicCamera;
        camera->ref();
        camera->position = box.getCenter() - 20.0f * d;
        camera->orientation = SbRotation(SbVec3f(0, 0, -1), d);
        camera->height = 14.0f;
        camera->nearDistance = 1.0f;
        camera->farDistance = 50.0f;
        const RenderResult a = renderSceneText(pictureScene(whole), 240, 240, camera);
        const RenderResult b = renderSceneText(pictureScene(split), 240, 240, camera);
        camera->unref();
        int lines = 0, differing = 0, far = 0; // line pixels; in one picture only; with no line near in the other
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                lines += isLine(a.color(x, y));
                differing += isLine(a.color(x, y)) != isLine(b.color(x, y));
                const SbVec2f at(x + 0.5f, y + 0.5f);
                far += (isLine(a.color(x, y)) && !lineNear(b, at, 1)) || (isLine(b.color(x, y)) && !lineNear(a, at, 1));
            }

        // No line of one picture is missing from the other by more than a pixel, and all but a few
        // line pixels are the same.
        EXPECT_GT(lines, 200);
        EXPECT_EQ(far, 0);
        EXPECT_LE(differing, lines / 50) << "of " << lines << " line pixels";
    }
}
