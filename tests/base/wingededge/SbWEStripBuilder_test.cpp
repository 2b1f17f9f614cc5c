// The strip builder of the winged-edge shape, through a recording of the primitives it hands to
// its sink (the shape's sink issues exactly these as OpenGL calls).
#include "base/wingededge/SbWEStripBuilder.h"

#include "base/wingededge/SbWingedEdge.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One begin/end pair as the sink saw it. The vertices are mesh pointers, so they can be compared
// by identity; normals and colors run parallel to the vertices, one entry per vertex.
struct Primitive {
    SbWEStripBuilder::Primitive kind;
    std::vector<const SbWEVertex*> vertices;
    std::vector<SbVec3f> normals; // current at each vertex
    std::vector<SbColor> colors;  // current at each vertex
};

// A sink that acts like immediate-mode GL: color and normal only set the current state, and each
// vertex records that state. unbalanced counts calls out of order: a begin while a primitive is
// open, a vertex outside one, or an end without a begin.
class Recorder : public SbWEStripBuilder::Sink {
public:
    std::vector<Primitive> primitives;
    int unbalanced = 0;

    void begin(SbWEStripBuilder::Primitive kind) override
    {
        // A nested begin is counted but still starts a new primitive, so the vertices that follow
        // are recorded there.
        if (open)
            ++unbalanced;
        open = true;
        primitives.push_back(Primitive{kind, {}, {}, {}});
    }
    void color(const SbColor& c) override { currentColor = c; }
    void normal(const SbVec3f& n) override { currentNormal = n; }
    void vertex(const SbWEVertex& v) override
    {
        // A vertex outside any primitive is dropped as well as counted, so it can never pad a
        // triangle.
        if (!open) {
            ++unbalanced;
            return;
        }
        primitives.back().vertices.push_back(&v);
        primitives.back().normals.push_back(currentNormal);
        primitives.back().colors.push_back(currentColor);
    }
    void end() override
    {
        if (!open)
            ++unbalanced;
        open = false;
    }

private:
    bool open = false;
    // A vertex sent before any normal or color call records zeros.
    SbVec3f currentNormal = SbVec3f(0, 0, 0);
    SbColor currentColor = SbColor(0, 0, 0);
};

// One triangle as the GL draws it from a primitive, with the index of its last vertex.
struct Triangle {
    const SbWEVertex* v[3];
    std::size_t last;
};

// Splits a primitive into triangles by GL's rules. In a strip, odd triangles swap their first two
// vertices so all keep one winding: a b c d gives (a,b,c) and (c,b,d). A fan pairs v[0] with each
// following pair. TRIANGLES starts a triangle only at multiples of three, so an incomplete group
// at the end is dropped. last is the index of the triangle's final vertex.
std::vector<Triangle> trianglesOf(const Primitive& p)
{
    std::vector<Triangle> out;
    const auto& v = p.vertices;
    for (std::size_t i = 0; i + 2 < v.size(); ++i) {
        switch (p.kind) {
        case SbWEStripBuilder::TRIANGLE_STRIP:
            if (i % 2 == 0)
                out.push_back({{v[i], v[i + 1], v[i + 2]}, i + 2});
            else
                out.push_back({{v[i + 1], v[i], v[i + 2]}, i + 2});
            break;
        case SbWEStripBuilder::TRIANGLE_FAN:
            out.push_back({{v[0], v[i + 1], v[i + 2]}, i + 2});
            break;
        case SbWEStripBuilder::TRIANGLES:
            if (i % 3 == 0)
                out.push_back({{v[i], v[i + 1], v[i + 2]}, i + 2});
            break;
        }
    }
    return out;
}

// A triangle that repeats a vertex pointer, as a strip that turns or opens backward produces; it
// draws nothing and is skipped when faces are matched.
bool degenerate(const Triangle& t)
{
    return t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[0] == t.v[2];
}

// Checks that every triangle face of the object is drawn exactly once, with the winding of its
// cycle; with flatNormals every triangle's last vertex carries its face's normal.
void expectEveryFaceOnce(const SbWEObject& object, const std::vector<Primitive>& primitives,
                         bool flatNormals, const std::string& what)
{
    // Faces are keyed by their vertex set, so a triangle finds its face in any rotation or
    // winding. Only three-vertex faces can ever match a triangle.
    std::map<std::set<const SbWEVertex*>, const SbWEFace*> faceOf;
    for (const SbWEFace& f : object.faces) {
        const std::vector<SbWEVertex*> ring = f.ringWalk();
        faceOf[std::set<const SbWEVertex*>(ring.begin(), ring.end())] = &f;
    }
    // operator[] starts each count at 0, so a face that is never drawn reads 0 in the final loop
    // and fails.
    std::map<const SbWEFace*, int> drawn;
    for (const Primitive& p : primitives)
        for (const Triangle& t : trianglesOf(p)) {
            if (degenerate(t))
                continue;
            const auto found = faceOf.find({t.v[0], t.v[1], t.v[2]});
            ASSERT_NE(found, faceOf.end()) << what << ": a triangle that is no face";
            const SbWEFace* f = found->second;
            ++drawn[f];
            // Same cyclic order as the face's ring walk.
            const std::vector<SbWEVertex*> ring = f->ringWalk();
            // The triangle matched a three-vertex ring, so t.v[0] is in it, and mod 3 wraps to the
            // ring's start. If t.v[1] does not follow t.v[0], the triangle is drawn with the
            // opposite winding.
            const auto at = std::find(ring.begin(), ring.end(), t.v[0]) - ring.begin();
            EXPECT_EQ(ring[(at + 1) % 3], t.v[1]) << what << ": face " << f->id << " turned around";
            if (flatNormals) {
                // The normal current at the triangle's last vertex must be its face's normal,
                // within 1e-6.
                EXPECT_TRUE(p.normals[t.last].equals(f->normal, 1e-6f)) << what << ": face " << f->id;
            }
        }
    // Exactly one per face catches both a face left out and one drawn twice.
    for (const SbWEFace& f : object.faces)
        EXPECT_EQ(drawn[&f], 1) << what << ": face " << f.id;
}

// Builds the model, checks that the mesh is sound at construction, and gives access to its first
// object.
struct Built {
    explicit Built(const StripModel& model)
    {
        model.buildInto(mesh);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    }
    SbWEObject& object() { return mesh.objects.front(); }
    SbWingedEdge mesh;
};

// One color per vertex id. The components cycle with periods 7, 5 and 3, so the whole color
// repeats only every 105 ids; id 8, for example, gets (1/7, 3/5, 2/3).
std::vector<SbColor> colorsById(const SbWEObject& object)
{
    std::vector<SbColor> colors(std::size_t(object.numVertices));
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i].setValue(float(i % 7) / 7.0f, float(i % 5) / 5.0f, float(i % 3) / 3.0f);
    return colors;
}

// In the colored and triangle modes, each vertex must carry its own color, looked up by id, and
// its own vertex normal.
void expectVertexColorsAndNormals(const std::vector<Primitive>& primitives, const std::vector<SbColor>& colors)
{
    for (const Primitive& p : primitives)
        for (std::size_t i = 0; i < p.vertices.size(); ++i) {
            EXPECT_EQ(p.colors[i], colors[p.vertices[i]->id]);
            EXPECT_EQ(p.normals[i], p.vertices[i]->normal);
        }
}

} // namespace

TEST(SbWEStripBuilder, TwoTrianglesOnOneEdgeMakeOneStripOfFour)
{
    StripModel model;
    model.coordinates = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 1, 0)};
    model.normals = {SbVec3f(0, 0, 1)};
    // The second face lists shared edge 1-2 in the opposite direction (2 then 1), so the two
    // triangles have the same winding and strip order 0 1 2 3 draws both: (0,1,2) and then
    // (2,1,3).
    model.coordIndex = {0, 1, 2, -1, 2, 1, 3, -1};
    model.normalIndex = {0, 0, 0, -1, 0, 0, 0, -1};
    Built built(model);
    ASSERT_EQ(built.object().faces.size(), 2u);
    const std::vector<SbColor> colors = colorsById(built.object());

    Recorder flat, colored;
    SbWEStripBuilder(flat).flatFaces(built.object());
    SbWEStripBuilder(colored).coloredFaces(built.object(), colors.data(), colors.size());
    // Both modes must cover the two faces with a single strip of four vertices and balanced
    // begin/end calls.
    for (const Recorder* r : {&flat, &colored}) {
        ASSERT_EQ(r->primitives.size(), 1u);
        EXPECT_EQ(r->primitives[0].kind, SbWEStripBuilder::TRIANGLE_STRIP);
        EXPECT_EQ(r->primitives[0].vertices.size(), 4u);
        EXPECT_EQ(r->unbalanced, 0);
    }
    expectEveryFaceOnce(built.object(), flat.primitives, true, "flat");
    expectEveryFaceOnce(built.object(), colored.primitives, false, "colored");
    expectVertexColorsAndNormals(colored.primitives, colors);
}

TEST(SbWEStripBuilder, EveryFaceOnceWithItsOwnWinding)
{
    struct Case {
        const char* name;
        StripModel model;
    } cases[] = {
        {"torus", StripModel::torus(12, 16)},
        {"icosphere", StripModel::icosphere(1.0f, 2)},
        {"cylinder", StripModel::cylinder(1.0f, 10, 6, 2.0f)},
        {"cube", StripModel::cube()},
        {"fan", StripModel::fan(7, 1.0f, 4.0f, [](float, float) { return 0.0f; })},
        {"height field", StripModel::heightField(4, 1.0f, [](float x, float y) { return 0.1f * x * y; })},
    };
    for (const Case& c : cases) {
        Built built(c.model);
        const std::vector<SbColor> colors = colorsById(built.object());
        Recorder flat, colored, triangles;
        SbWEStripBuilder(flat).flatFaces(built.object());
        SbWEStripBuilder(colored).coloredFaces(built.object(), colors.data(), colors.size());
        SbWEStripBuilder(triangles).triangles(built.object(), colors.data(), colors.size());
        expectEveryFaceOnce(built.object(), flat.primitives, true, std::string(c.name) + " flat");
        expectEveryFaceOnce(built.object(), colored.primitives, false, std::string(c.name) + " colored");
        expectEveryFaceOnce(built.object(), triangles.primitives, false, std::string(c.name) + " triangles");
        expectVertexColorsAndNormals(colored.primitives, colors);
        expectVertexColorsAndNormals(triangles.primitives, colors);
        for (const Recorder* r : {&flat, &colored, &triangles})
            EXPECT_EQ(r->unbalanced, 0) << c.name;
        // Strips: fewer primitives than faces on these meshes.
        EXPECT_LT(flat.primitives.size(), built.object().faces.size()) << c.name;
    }
}

TEST(SbWEStripBuilder, OddBackwardWalkOpensWithADegenerateTriangle)
{
    // A ribbon of three triangles with the middle one listed first.  Its opening follows its
    // first listed edge: when the walk back from it crosses one face (the first listed edge is
    // the shared one before the border edge), the strip starts at the far triangle with a
    // degenerate one; otherwise it starts at the middle triangle without.
    StripModel model;
    model.coordinates = {SbVec3f(0, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 0, 0), SbVec3f(1, 1, 0),
                         SbVec3f(2, 0, 0)};
    model.normals = {SbVec3f(0, 0, 1)};
    // Faces 0-2-1, 1-2-3 and 3-2-4: the middle one shares edge 1-2 and edge 2-3 and has 3-1 on the
    // border.
    model.coordIndex = {0, 2, 1, -1, 1, 2, 3, -1, 3, 2, 4, -1};
    model.normalIndex = {0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1};
    for (int rotation = 0; rotation < 3; ++rotation) {
        Built built(model);
        SbWEObject& object = built.object();
        ASSERT_EQ(object.faces.size(), 3u);
        SbWEFace* middle = nullptr;
        for (SbWEFace& f : object.faces)
            if (std::count_if(f.edges.begin(), f.edges.end(), [](const SbWEEdge* e) { return !e->isBorder(); }) == 2)
                middle = &f;
        ASSERT_NE(middle, nullptr);
        // Moved to the front of the face list, so the builder starts its first strip there.
        object.faces.unlink(middle);
        object.faces.insert(object.faces.begin(), middle);
        // The first listed edge: each of the cycle's three in turn.
        const SbWEEdge* first = middle->edges.front();
        // Steps rotation times around the middle face's cycle, taking next1 or next2 according to
        // which side of the edge the face lies on.
        for (int i = 0; i < rotation; ++i)
            first = first->face1 == middle ? first->next1 : first->next2;
        std::rotate(middle->edges.begin(), std::find(middle->edges.begin(), middle->edges.end(), first),
                    middle->edges.end());
        const SbWEEdge* next = first->face1 == middle ? first->next1 : first->next2;
        // In a cycle of three with one border edge, only the shared edge just before the border
        // satisfies this, so exactly one of the three rotations walks oddly.
        const bool oddWalk = !first->isBorder() && next->isBorder();

        Recorder flat;
        SbWEStripBuilder(flat).flatFaces(object);
        expectEveryFaceOnce(object, flat.primitives, true, "ribbon");
        ASSERT_FALSE(flat.primitives.empty());
        const Primitive& strip = flat.primitives.front();
        ASSERT_GE(strip.vertices.size(), 4u);
        // A first vertex equal to the third marks the opening degenerate triangle.
        EXPECT_EQ(strip.vertices[0] == strip.vertices[2], oddWalk) << "rotation " << rotation;
        if (oddWalk) {
            EXPECT_EQ(flat.primitives.size(), 1u);
            // Six vertices give four strip triangles: the degenerate opening plus the three faces,
            // all in one strip.
            EXPECT_EQ(strip.vertices.size(), 6u);
        }
    }
}

TEST(SbWEStripBuilder, PolygonsBecomeFans)
{
    // A height field whose cells are quads (diagonals removed), one cell left as its two
    // triangles.
    StripModel model = StripModel::heightField(2, 1.0f, [](float x, float y) { return 0.05f * x * y; });
    Built built(model);
    SbWEObject& object = built.object();
    bool keptOne = false;
    // Only diagonals have both coordinate differences at 0.5 or more; axis edges change in one
    // coordinate only. The first diagonal met is kept, so that cell stays as two triangles.
    mergeFacesAcross(object, [&](const SbWEEdge& e) {
        const SbVec3f d = e.vertex2->position - e.vertex1->position;
        if (std::fabs(d[0]) < 0.5f || std::fabs(d[1]) < 0.5f)
            return false;
        if (!keptOne) {
            keptOne = true;
            return false;
        }
        return true;
    });
    ASSERT_TRUE(WingedEdgeChecker::check(built.mesh));
    // 16 cells: 15 merged quads plus the two triangles of the cell that was kept.
    ASSERT_EQ(object.faces.size(), 15u + 2u);
    const std::vector<SbColor> colors = colorsById(object);
    Recorder flat, colored, triangles;
    SbWEStripBuilder(flat).flatFaces(object);
    SbWEStripBuilder(colored).coloredFaces(object, colors.data(), colors.size());
    SbWEStripBuilder(triangles).triangles(object, colors.data(), colors.size());
    // Quads go out as four-vertex fans; only the two remaining triangles go into strips, whatever
    // degenerate joins they carry.
    for (const Recorder* r : {&flat, &colored}) {
        int fans = 0, stripTriangles = 0;
        for (const Primitive& p : r->primitives) {
            if (p.kind == SbWEStripBuilder::TRIANGLE_FAN) {
                ++fans;
                EXPECT_EQ(p.vertices.size(), 4u);
            } else {
                for (const Triangle& t : trianglesOf(p))
                    stripTriangles += degenerate(t) ? 0 : 1;
            }
        }
        EXPECT_EQ(fans, 15);
        EXPECT_EQ(stripTriangles, 2);
    }
    // Each quad as the fan of its ring walk, with the face's normal in the flat list.
    for (const Primitive& p : flat.primitives) {
        if (p.kind != SbWEStripBuilder::TRIANGLE_FAN)
            continue;
        const SbWEFace* face = nullptr;
        for (const SbWEFace& f : object.faces) {
            const std::vector<SbWEVertex*> ring = f.ringWalk();
            // The fan's vertices must equal the ring walk exactly, in the same order and from the
            // same start, not just as a set.
            if (std::vector<const SbWEVertex*>(ring.begin(), ring.end()) == p.vertices)
                face = &f;
        }
        ASSERT_NE(face, nullptr);
        // The face normal is checked at the fan's last vertex.
        EXPECT_EQ(p.normals.back(), face->normal);
    }
    int separate = 0;
    for (const Primitive& p : triangles.primitives)
        separate += int(p.vertices.size()) / 3;
    EXPECT_EQ(separate, 15 * 2 + 2);
}
