// Joining doubled points: small files that show each rule, and the sample models written as a
// user's exporter writes big or unwelded models (split over objects, or one set of points per
// triangle), compared with the conversion of the model itself.
#include "Fixture3ds.h"
#include "HeModel.h"
#include "Load3ds.h"
#include "weldPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

using namespace fixture3ds;

namespace {

// One 3DS object: its own points and faces.
struct Part {
    std::vector<Point> points;
    std::vector<Face> faces;
};

Bytes fileOf(const std::vector<Part>& parts)
{
    Bytes objects;
    for (std::size_t i = 0; i < parts.size(); ++i)
        objects += namedObject("part" + std::to_string(i),
                               triangleMesh(pointList(parts[i].points) + faceList(parts[i].faces)));
    return mainChunk(editorData(objects));
}

// A point as the converter writes it.
std::string text(const Point& p)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%f %f %f", p[0], p[1], p[2]);
    return buffer;
}

using Triangle = std::array<std::string, 3>;

// A surface as its triangles' corner positions, each triangle turned to start at its smallest
// corner (orientation kept), sorted: the same for any numbering of the points.
std::vector<Triangle> surfaceOf(const std::vector<std::string>& points, const std::vector<Face>& faces)
{
    std::vector<Triangle> surface;
    for (const Face& f : faces) {
        Triangle t{points[f[0]], points[f[1]], points[f[2]]};
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        surface.push_back(t);
    }
    std::sort(surface.begin(), surface.end());
    return surface;
}

std::vector<Triangle> surfaceOf(const std::vector<Part>& parts)
{
    std::vector<Triangle> surface;
    for (const Part& part : parts) {
        std::vector<std::string> points;
        for (const Point& p : part.points)
            points.push_back(text(p));
        const std::vector<Triangle> s = surfaceOf(points, part.faces);
        surface.insert(surface.end(), s.begin(), s.end());
    }
    std::sort(surface.begin(), surface.end());
    return surface;
}

// What a written file holds: its points as text and the triangles of its strips.
struct Written {
    std::string console;
    std::vector<std::string> points;
    std::vector<Face> triangles;

    std::vector<Triangle> surface() const { return surfaceOf(points, triangles); }

    std::map<std::pair<int, int>, int> edgeUses() const
    {
        std::map<std::pair<int, int>, int> uses;
        for (const Face& f : triangles)
            for (int c = 0; c < 3; ++c)
                ++uses[std::minmax(f[c], f[(c + 1) % 3])];
        return uses;
    }

    int borderEdges() const
    {
        int n = 0;
        for (const auto& use : edgeUses())
            n += use.second == 1;
        return n;
    }

    // Connected parts: triangles linked through shared points.
    int parts() const
    {
        std::vector<int> parent(points.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int x) {
            while (parent[x] != x)
                x = parent[x] = parent[parent[x]];
            return x;
        };
        std::set<int> used;
        for (const Face& f : triangles)
            for (int c = 0; c < 3; ++c) {
                parent[find(f[c])] = find(f[0]);
                used.insert(f[c]);
            }
        std::set<int> roots;
        for (int v : used)
            roots.insert(find(v));
        return int(roots.size());
    }

    // For every corner of every triangle, which fan of triangles at its point it belongs to (0, 1,
    // ...; a 2-manifold has one fan per point): the triangles at a point are linked when they share
    // an edge from it.
    std::vector<std::array<int, 3>> fanOfCorner() const
    {
        std::map<int, std::vector<std::pair<std::size_t, int>>> around; // point -> (triangle, corner)
        for (std::size_t t = 0; t < triangles.size(); ++t)
            for (int c = 0; c < 3; ++c)
                around[triangles[t][c]].push_back({t, c});
        std::vector<std::array<int, 3>> fanOf(triangles.size());
        for (const auto& [point, corners] : around) {
            std::vector<int> parent(corners.size());
            std::iota(parent.begin(), parent.end(), 0);
            auto find = [&](int x) {
                while (parent[x] != x)
                    x = parent[x] = parent[parent[x]];
                return x;
            };
            auto others = [&](std::size_t t) {
                std::set<int> s(triangles[t].begin(), triangles[t].end());
                s.erase(point);
                return s;
            };
            for (std::size_t i = 0; i < corners.size(); ++i)
                for (std::size_t j = i + 1; j < corners.size(); ++j) {
                    const std::set<int> a = others(corners[i].first), b = others(corners[j].first);
                    if (std::any_of(a.begin(), a.end(), [&](int v) { return b.count(v) > 0; }))
                        parent[find(int(i))] = find(int(j));
                }
            std::map<int, int> number;
            for (std::size_t i = 0; i < corners.size(); ++i) {
                const int fan = number.emplace(find(int(i)), int(number.size())).first->second;
                fanOf[corners[i].first][corners[i].second] = fan;
            }
        }
        return fanOf;
    }

    int mostFansAtAPoint() const
    {
        int most = 0;
        for (const auto& fans : fanOfCorner())
            most = std::max(most, 1 + *std::max_element(fans.begin(), fans.end()));
        return most;
    }

    // The surface with every fan beyond the first at a point given a copy of the point of its own:
    // what a file needs to hold when no two fans may share a point.
    Written unpinched() const
    {
        Written w = *this;
        const std::vector<std::array<int, 3>> fanOf = fanOfCorner();
        std::map<std::pair<int, int>, int> copy;
        for (std::size_t t = 0; t < triangles.size(); ++t)
            for (int c = 0; c < 3; ++c)
                if (fanOf[t][c] > 0) {
                    const auto [at, added] = copy.emplace(std::make_pair(triangles[t][c], fanOf[t][c]),
                                                          int(w.points.size()));
                    if (added)
                        w.points.push_back(points[triangles[t][c]]);
                    w.triangles[t][c] = at->second;
                }
        return w;
    }

    // A directed edge that two triangles run along (an orientation conflict or a fin).
    bool directedEdgeTwice() const
    {
        std::set<std::pair<int, int>> seen;
        for (const Face& f : triangles)
            for (int c = 0; c < 3; ++c)
                if (!seen.insert({f[c], f[(c + 1) % 3]}).second)
                    return true;
        return false;
    }
};

Written convertParts(const Bytes& input)
{
    const Conversion run = convert(input);
    EXPECT_EQ(run.exitCode, 0) << run.console;
    Written w;
    w.console = run.console;
    const std::size_t start = run.file.find("point [\n");
    const std::size_t end = run.file.find("\t}\n", start);
    std::istringstream lines(run.file.substr(start + 8, end - start - 8));
    for (std::string line; std::getline(lines, line);)
        w.points.push_back(line.substr(2, line.size() - 3)); // tabs in front, ',' or ']' behind
    w.triangles = stripTriangles(coordIndex(run.file));
    return w;
}

std::string joinedLine(int joined)
{
    return joined ? "joined " + std::to_string(joined) + " duplicate points\n" : "";
}

// Every triangle of the parts with three points of its own, all in one object.
Part unshared(const std::vector<Part>& parts)
{
    Part u;
    for (const Part& part : parts)
        for (const Face& f : part.faces) {
            const int base = int(u.points.size());
            for (int c = 0; c < 3; ++c)
                u.points.push_back(part.points[f[c]]);
            u.faces.push_back({base, base + 1, base + 2});
        }
    return u;
}

// The faces of the given ids as an object of their own, with the points they use.
Part partOf(const Part& whole, const std::vector<int>& faceIds)
{
    Part part;
    std::map<int, int> local;
    for (int id : faceIds) {
        Face f = whole.faces[id];
        for (int& c : f) {
            const auto [at, added] = local.emplace(c, int(part.points.size()));
            if (added)
                part.points.push_back(whole.points[c]);
            c = at->second;
        }
        part.faces.push_back(f);
    }
    return part;
}

struct WeldCase {
    const char* name;
    std::vector<Part> parts;
    int joined;
    int borderEdges;
    int parts_;
    int fans = 1; // the most fans at one point: 1 unless the file already joins two at a point
};

const Point o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, xy{1, 1, 0};

// A hexagon's rim around the origin, and its six triangles.
const std::vector<Point> rim{{2, 0, 0}, {1, 2, 0}, {-1, 2, 0}, {-2, 0, 0}, {-1, -2, 0}, {1, -2, 0}};
Part hexagonOf(const std::vector<int>& triangles)
{
    Part p;
    for (int t : triangles) {
        const int base = int(p.points.size());
        p.points.insert(p.points.end(), {o, rim[t], rim[(t + 1) % 6]});
        p.faces.push_back({base, base + 1, base + 2});
    }
    return p;
}

// Joins the points of one part that lie at the same position, as a well-made file shares them.
Part shared(const Part& p)
{
    Part s;
    std::map<std::string, int> at;
    std::vector<int> id;
    for (const Point& q : p.points) {
        const auto [it, added] = at.emplace(text(q), int(s.points.size()));
        if (added)
            s.points.push_back(q);
        id.push_back(it->second);
    }
    for (const Face& f : p.faces)
        s.faces.push_back({id[f[0]], id[f[1]], id[f[2]]});
    return s;
}

// The tetrahedron (0, 0, 0), x, y, z wound outward, and its point reflection through the origin
// (wound outward too): two closed parts that touch at the origin.
Part tetrahedron(float sign)
{
    auto s = [&](const Point& p) { return Point{sign * p[0], sign * p[1], sign * p[2]}; };
    Part t{{s(o), s(x), s(y), s(z)}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}};
    if (sign < 0)
        for (Face& f : t.faces)
            std::swap(f[1], f[2]);
    return t;
}

} // namespace

TEST(weldPoints, JoinsWhereTheSurfaceStaysAnOrientedManifold)
{
    const WeldCase cases[] = {
        {"a quad's two triangles in two objects", {{{o, x, xy}, {{0, 1, 2}}}, {{o, xy, y}, {{0, 1, 2}}}}, 2, 4, 1},
        {"a quad without shared points", {unshared({{{o, x, xy, y}, {{0, 1, 2}, {0, 2, 3}}}})}, 2, 4, 1},
        {"a hexagon cut into three objects", {shared(hexagonOf({0, 1})), shared(hexagonOf({2, 3})), shared(hexagonOf({4, 5}))},
         5, 6, 1},
        // The first object holds every other triangle, so its centre already joins three separate
        // sectors; joined, they close into one fan.
        {"a hexagon whose cut crosses its centre three times", {shared(hexagonOf({0, 2, 4})), shared(hexagonOf({1, 3, 5}))},
         7, 6, 1},
        {"a closed tetrahedron without shared points", {unshared({tetrahedron(1)})}, 8, 0, 1},
        // Kept apart: joining would make a point where two parts touch (bowtie), an edge of three
        // faces (fin), neighbours of opposite orientation, or a triangle with two equal corners.
        {"two triangles touching at a corner", {{{o, x, xy}, {{0, 1, 2}}}, {{o, {-1, -1, 0}, {-1, 0, 0}}, {{0, 1, 2}}}}, 0, 6, 2},
        {"two quads touching at a corner, without shared points",
         {unshared({{{o, x, xy, y}, {{0, 1, 2}, {0, 2, 3}}}, {{o, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 2, 3}}}})},
         4, 8, 2},
        {"two tetrahedra touching at a corner, without shared points", {unshared({tetrahedron(1), tetrahedron(-1)})}, 16, 0, 2},
        {"three triangles on one edge", {{{o, x, y}, {{0, 1, 2}}}, {{x, o, {0, -1, 0}}, {{0, 1, 2}}}, {{o, x, z}, {{0, 1, 2}}}},
         0, 9, 3},
        {"a third triangle on an inner edge", {{{o, x, y, {0, -1, 0}}, {{0, 1, 2}, {1, 0, 3}}}, {{o, x, z}, {{0, 1, 2}}}}, 0, 7, 2},
        {"the second triangle of a quad turned over", {{{o, x, xy}, {{0, 1, 2}}}, {{o, y, xy}, {{0, 1, 2}}}}, 0, 6, 2},
        {"the same triangle twice", {{{o, x, y}, {{0, 1, 2}}}, {{o, x, y}, {{0, 1, 2}}}}, 0, 6, 2},
        // Points 0 and 4 lie together and are corners of the flat triangle (0, 3, 4); the two
        // triangles (0, 1, 2) and (4, 5, 6) lie back to back and close along all three edges only
        // if 0 and 4 are joined.  They stay apart; the edge (1, 2) = (6, 5) is joined.
        // (The file itself has the flat triangle meet (0, 1, 2) at point 0 only, and (4, 5, 6) at 4.)
        {"two corners of one triangle", {{{o, x, y, z, o, y, x}, {{0, 1, 2}, {0, 3, 4}, {4, 5, 6}}}}, 2, 7, 1, 2},
        {"an unused point where a used one lies", {{{o, x, y, x}, {{0, 1, 2}}}}, 0, 3, 1},
    };
    for (const WeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Written w = convertParts(fileOf(c.parts));
        std::size_t points = 0;
        for (const Part& p : c.parts)
            points += p.points.size();
        EXPECT_EQ(w.console, joinedLine(c.joined));
        EXPECT_EQ(w.points.size(), points - c.joined);
        EXPECT_EQ(w.surface(), surfaceOf(c.parts));
        EXPECT_EQ(w.borderEdges(), c.borderEdges);
        EXPECT_EQ(w.parts(), c.parts_);
        EXPECT_FALSE(w.directedEdgeTwice());
        EXPECT_EQ(w.mostFansAtAPoint(), c.fans);
    }
}

namespace {

// A sample model as the reader gives it: the points and faces of its objects, all in one.
Part sample(const std::string& name)
{
    const std::string path = std::string(MESHWEND_MODELS) + "/" + name + ".3ds";
    HeModel model;
    { Load3ds reader(path.c_str(), &model); }
    Part whole;
    for (const HeVertex* v : model.vertices)
        whole.points.push_back({v->position[0], v->position[1], v->position[2]});
    for (const HeTriangle* t : model.triangles)
        whole.faces.push_back({t->v[0]->index, t->v[1]->index, t->v[2]->index});
    return whole;
}

// The model cut in two by the plane x = the middle of the faces' centres: each side an object with
// its own copy of the points along the cut.
std::vector<Part> cutInTwo(const Part& whole)
{
    std::vector<float> centre;
    for (const Face& f : whole.faces)
        centre.push_back(whole.points[f[0]][0] + whole.points[f[1]][0] + whole.points[f[2]][0]);
    std::vector<float> sorted = centre;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const float middle = sorted[sorted.size() / 2];
    std::vector<int> left, right;
    for (std::size_t t = 0; t < whole.faces.size(); ++t)
        (centre[t] < middle ? left : right).push_back(int(t));
    return {partOf(whole, left), partOf(whole, right)};
}

std::size_t pointCount(const std::vector<Part>& parts)
{
    std::size_t n = 0;
    for (const Part& p : parts)
        n += p.points.size();
    return n;
}

class SampleWeld : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(SampleWeld, WrittenAsTwoObjectsOrWithoutSharedPointsItConvertsToTheModelItself)
{
    const Part whole = sample(GetParam());
    const Written reference = convertParts(fileOf({whole}));
    const std::vector<Part> halves = cutInTwo(whole);
    ASSERT_GT(pointCount(halves), whole.points.size()); // the cut doubled points

    // Where the model itself has two fans of triangles meet at one point (cow and teapot have one
    // such point, teapot's joins two of its parts), a file without shared points keeps them apart:
    // joined, they would touch there.
    const struct {
        const char* name;
        std::vector<Part> parts;
        Written expected;
    } writings[] = {{"cut in two", halves, reference}, {"without shared points", {unshared({whole})}, reference.unpinched()}};
    for (const auto& writing : writings) {
        SCOPED_TRACE(writing.name);
        const Written w = convertParts(fileOf(writing.parts));
        const Written& expected = writing.expected;
        EXPECT_EQ(w.console, joinedLine(int(pointCount(writing.parts) - expected.points.size())));
        EXPECT_EQ(w.points.size(), expected.points.size());
        EXPECT_EQ(w.triangles.size(), whole.faces.size());
        EXPECT_EQ(w.surface(), reference.surface());
        // No border where the model was cut or its triangles apart.
        EXPECT_EQ(w.borderEdges(), expected.borderEdges());
        EXPECT_EQ(w.parts(), expected.parts());
        EXPECT_FALSE(w.directedEdgeTwice());
        EXPECT_EQ(w.mostFansAtAPoint(), expected.mostFansAtAPoint());
    }
}

INSTANTIATE_TEST_SUITE_P(Models, SampleWeld, testing::Values("cow", "fandisk", "spot", "teapot", "woody"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(weldPoints, TheCowAndItsMirrorImageTouchingAtOnePointStayTwoParts)
{
    // The cow's point reflection through its rightmost point lies right of it and touches the cow
    // there only; reflected, its faces are turned to keep them facing outward.
    const Part cow = sample("cow");
    int right = 0;
    for (std::size_t i = 0; i < cow.points.size(); ++i)
        if (cow.points[i][0] > cow.points[right][0])
            right = int(i);
    const Point p = cow.points[right];
    Part mirror = cow;
    for (Point& q : mirror.points)
        for (int c = 0; c < 3; ++c)
            q[c] = 2.0f * p[c] - q[c];
    for (Face& f : mirror.faces)
        std::swap(f[1], f[2]);
    ASSERT_EQ(text(mirror.points[right]), text(p));

    // The cow's own pinched point (two fans at one point) comes apart too when nothing in the
    // file joins the two.
    const Written alone = convertParts(fileOf({cow}));
    const struct {
        const char* name;
        std::vector<Part> parts;
        int morePoints;
        int fans;
    } writings[] = {{"two objects", {cow, mirror}, 0, alone.mostFansAtAPoint()},
                    {"without shared points", {unshared({cow, mirror})},
                     2 * int(alone.unpinched().points.size() - alone.points.size()), 1}};
    for (const auto& writing : writings) {
        SCOPED_TRACE(writing.name);
        const Written w = convertParts(fileOf(writing.parts));
        const std::size_t points = 2 * cow.points.size() + writing.morePoints; // the touching point twice
        EXPECT_EQ(w.console, joinedLine(int(pointCount(writing.parts) - points)));
        EXPECT_EQ(w.points.size(), points);
        EXPECT_EQ(std::count(w.points.begin(), w.points.end(), text(p)), 2);
        EXPECT_EQ(w.surface(), surfaceOf({cow, mirror}));
        EXPECT_EQ(w.parts(), 2);
        EXPECT_EQ(w.borderEdges(), 0);
        EXPECT_EQ(w.mostFansAtAPoint(), writing.fans);
    }
}

TEST(weldPoints, AFinOrAnOppositeSideOnTheCowIsKeptApart)
{
    const Part cow = sample("cow");
    // A triangle standing on the cow's first edge: that edge would carry three faces.
    const Face& first = cow.faces[0];
    const Point a = cow.points[first[0]], b = cow.points[first[1]];
    const Point up{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2 + 1.0f, (a[2] + b[2]) / 2};
    const std::vector<Part> fin{cow, {{b, a, up}, {{0, 1, 2}}}};
    // The cow cut in two with one half turned inside out: its faces run the other way.
    std::vector<Part> turned = cutInTwo(cow);
    for (Face& f : turned[1].faces)
        std::swap(f[1], f[2]);

    const struct {
        const char* name;
        std::vector<Part> parts;
        int borderEdges;
    } cases[] = {{"fin", fin, 3}, {"half turned over", turned, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written w = convertParts(fileOf(c.parts));
        EXPECT_EQ(w.console, "");
        EXPECT_EQ(w.points.size(), pointCount(c.parts));
        EXPECT_EQ(w.surface(), surfaceOf(c.parts));
        EXPECT_EQ(w.parts(), 2);
        if (c.borderEdges >= 0)
            EXPECT_EQ(w.borderEdges(), c.borderEdges);
        else // every edge along the cut stays a border on both sides
            EXPECT_EQ(w.borderEdges(), 2 * int(pointCount(c.parts) - cow.points.size()));
    }
}
