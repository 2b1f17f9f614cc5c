// The adaptive step works on the marked region only and the driver recomputes face normals only
// where a step changed them.  Oracles, on sample models: the uniform step (an adaptive step
// with every face marked must give the same records), steps that each start from a fresh
// scratch (so each walks the whole object to clean up), and normals recomputed from scratch.
// Compared record by record: ids, list order, flags, references and the bits of every vector.
#include "base/wingededge/SbWEEdgeFlags.h"
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/AdaptiveCriterion.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"
#include "base/wingededge/subdivision/SbWETriangleSubdivision.h"

#include "SampleModel.h"
#include "WingedEdgeChecker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace SbWESubdivisionScheme;

namespace {

// Every record in list order: id, object id, flags, the bits of its vectors and the list
// positions of what it names (-1 null, -2 not in the object).
std::vector<std::int64_t> describe(const SbWingedEdge& mesh)
{
    std::vector<std::int64_t> out;
    auto bits = [&](const SbVec3f& v) {
        for (int c = 0; c < 3; ++c) {
            std::uint32_t b = 0;
            std::memcpy(&b, &v[c], sizeof b);
            out.push_back(b);
        }
    };
    for (const SbWEObject& o : mesh.objects) {
        std::map<const void*, std::int64_t> at;
        std::int64_t i = 0;
        for (const SbWEVertex& v : o.vertices)
            at[&v] = i++;
        i = 0;
        for (const SbWEEdge& e : o.edges)
            at[&e] = i++;
        i = 0;
        for (const SbWEFace& f : o.faces)
            at[&f] = i++;
        auto ix = [&](const void* p) -> std::int64_t {
            if (!p)
                return -1;
            const auto found = at.find(p);
            return found == at.end() ? -2 : found->second;
        };
        out.insert(out.end(), {o.objectId, o.numVertices, o.numEdges, o.numFaces});
        for (const SbWEVertex& v : o.vertices) {
            out.insert(out.end(), {v.id, v.objectId, v.flags});
            bits(v.position);
            bits(v.normal);
            for (const SbWEEdge* e : v.edges)
                out.push_back(ix(e));
        }
        for (const SbWEEdge& e : o.edges)
            out.insert(out.end(), {e.id, e.objectId, e.flags, ix(e.vertex1), ix(e.vertex2), ix(e.face1),
                                   ix(e.face2), ix(e.prev1), ix(e.next1), ix(e.prev2), ix(e.next2)});
        for (const SbWEFace& f : o.faces) {
            out.insert(out.end(), {f.id, f.objectId, f.flags});
            bits(f.normal);
            for (const SbWEEdge* e : f.edges)
                out.push_back(ix(e));
        }
    }
    return out;
}

SbWingedEdge sample(const char* name)
{
    StripModel model;
    std::string error;
    SbWingedEdge mesh;
    if (!SampleModel::load(name, model, error))
        ADD_FAILURE() << error;
    else
        model.buildInto(mesh);
    return mesh;
}

void prepare(SbWingedEdge& mesh)
{
    for (SbWEObject& o : mesh.objects) {
        o.triangulate();
        o.renumber();
    }
}

// Marks the faces of every object by the dihedral angle (20 degrees, so that on the models a
// good part of the faces is marked in every step, borders and creases included).
void markByAngle(SbWingedEdge& mesh, int step)
{
    for (SbWEObject& o : mesh.objects)
        o.markFacesByCriterion(AdaptiveCriterion::DIHEDRAL_ANGLE, 20.0, nullptr, step);
}

struct SchemeCase {
    const char* name;
    std::int32_t scheme;
    bool smoothing;
};
const SchemeCase schemeCases[] = {
    {"Loop", LOOP, true},
    {"Butterfly", BUTTERFLY, true},
    {"Loop without smoothing", LOOP, false},
};

} // namespace

TEST(SbWEAdaptiveRegion, EveryFaceMarkedGivesTheUniformStep)
{
    // woody has a border, teapot several objects.
    for (const char* model : {"woody", "teapot"})
        for (const SchemeCase& c : schemeCases) {
            SCOPED_TRACE(std::string(model) + " " + c.name);
            SbWingedEdge uniform = sample(model);
            prepare(uniform);
            SbWingedEdge adaptive = uniform;
            for (int step = 0; step < 2; ++step) {
                for (SbWEObject& o : adaptive.objects)
                    for (SbWEFace& f : o.faces)
                        f.flags |= SbWEFaceFlags::MARKED;
                for (SbWEObject& o : uniform.objects)
                    for (SbWEFace& f : o.faces)
                        f.flags |= SbWEFaceFlags::MARKED; // read by neither, compared by both
                for (SbWEObject& o : uniform.objects)
                    SbWETriangleSubdivision::step(o, c.scheme, c.smoothing, false);
                for (SbWEObject& o : adaptive.objects)
                    SbWETriangleSubdivision::step(o, c.scheme, c.smoothing, true);
                EXPECT_EQ(describe(adaptive), describe(uniform)) << "step " << step;
            }
        }
}

TEST(SbWEAdaptiveRegion, StepsSharingScratchEqualStepsThatCleanTheWholeObject)
{
    // The first step also ends sharp marks set beforehand: one edge in three of the models.
    for (const char* model : {"fandisk", "cow"})
        for (const SchemeCase& c : schemeCases) {
            SCOPED_TRACE(std::string(model) + " " + c.name);
            SbWingedEdge shared = sample(model);
            prepare(shared);
            for (SbWEObject& o : shared.objects)
                for (SbWEEdge& e : o.edges)
                    if (e.id % 3 == 0)
                        e.flags |= SbWEEdgeFlags::SHARP;
            SbWingedEdge fresh = shared;
            std::vector<SbWETriangleSubdivision::Scratch> scratch(shared.objects.size());
            for (int step = 0; step < 3; ++step) {
                markByAngle(shared, step);
                markByAngle(fresh, step);
                std::size_t i = 0;
                for (SbWEObject& o : shared.objects)
                    SbWETriangleSubdivision::step(o, c.scheme, c.smoothing, true, scratch[i++]);
                for (SbWEObject& o : fresh.objects)
                    SbWETriangleSubdivision::step(o, c.scheme, c.smoothing, true);
                EXPECT_EQ(describe(shared), describe(fresh)) << "step " << step;
            }
            WingedEdgeChecker::Options options;
            options.idsArePositions = true;
            options.faceNormals = false; // new triangles carry their parent's normal until the driver's end
            EXPECT_TRUE(WingedEdgeChecker::check(shared, options));
        }
}

TEST(SbWEAdaptiveRegion, KeptFaceNormalsEqualRecomputedOnes)
{
    for (const char* model : {"fandisk", "spot"})
        for (const SchemeCase& c : schemeCases)
            for (std::int32_t criterion : {AdaptiveCriterion::DIHEDRAL_ANGLE, AdaptiveCriterion::NORMAL_ANGLE}) {
                SCOPED_TRACE(std::string(model) + " " + c.name + " criterion " + std::to_string(criterion));
                SbWingedEdge mesh = sample(model);
                mesh.subdivideAdaptive(c.scheme, 3, c.smoothing, criterion, 20.0, nullptr);
                SbWingedEdge recomputed = mesh;
                for (SbWEObject& o : recomputed.objects) {
                    o.computeFaceNormals();
                    o.computeVertexNormals();
                }
                EXPECT_GT(mesh.getNumFaces(), 0);
                EXPECT_EQ(describe(mesh), describe(recomputed));
            }
}
