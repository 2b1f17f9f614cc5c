#include "base/wingededge/subdivision/SbWESubdivision.h"

#include "base/support/MemoryBudget.h"
#include "base/support/Warning.h"
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWEPoolPages.h"
#include "base/wingededge/SbWETriangulator.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/AdaptiveCriterion.h"
#include "base/wingededge/subdivision/SbWECatmullClark.h"
#include "base/wingededge/subdivision/SbWEDooSabin.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"
#include "base/wingededge/subdivision/SbWEAdaptive.h"
#include "base/wingededge/subdivision/SbWETriangleSubdivision.h"

#include <algorithm>
#include <new>

namespace {

// Whether the next of `steps` steps fits in memory, `done` of them made: its estimated face
// count (the rest of the mesh and what the step leaves of this object) against the limit.  A
// step that does not fit is reported with the count reached.
bool stepFits(const char* where, double estimate, std::int32_t done, std::int32_t steps)
{
    const double limit = MemoryBudget::faceLimit();
    if (estimate <= limit)
        return true;
    warn(where, "stopped after %d of %d steps: step %d would make about %.3g faces, more than memory holds (%.3g)",
         done, steps, done + 1, estimate, limit);
    return false;
}

// A uniform step makes up to four faces of one; after a quad scheme's steps the triangulation
// cuts each quad in two, so there every step is planned as if it were the last.
constexpr double triangleFinish = 1.0;
constexpr double quadFinish = 2.0;

double uniformEstimate(const SbWEObject& object, double facesElsewhere, double finish)
{
    return facesElsewhere + 4.0 * finish * double(object.faces.size());
}

std::size_t markedFaces(const SbWEObject& object)
{
    std::size_t marked = 0;
    for (const SbWEFace& f : object.faces)
        marked += (f.flags & SbWEFaceFlags::MARKED) ? 1 : 0;
    return marked;
}

// An adaptive step splits the marked faces into four and their neighbours (at most three per
// marked face) into up to four; the other faces stay.
double adaptiveEstimate(const SbWEObject& object, std::size_t marked, double facesElsewhere)
{
    const double faces = double(object.faces.size());
    return facesElsewhere + faces + 3.0 * std::min(faces, 4.0 * double(marked));
}

// After a step failed for want of memory the object is half refined, with references that no
// longer describe a surface: its records go, so that nothing later walks them.
void dropHalfRefined(const char* where, SbWEObject& object, std::int32_t step, std::int32_t steps)
{
    object.faces.clear();
    object.edges.clear();
    object.vertices.clear();
    object.numVertices = object.numEdges = object.numFaces = 0;
    warn(where, "out of memory in step %d of %d: the object's records are dropped", step, steps);
}

// Triangles and fresh normals after a quad scheme's steps.  A step leaves every record stamped
// with the object's id, so after one only the triangulation's new records need the stamp.
void finishQuadScheme(SbWEObject& object, bool stepped)
{
    if (stepped)
        SbWETriangulator::triangulateStamped(object);
    else
        object.triangulate();
    object.computeFaceNormals();
    object.computeVertexNormals();
}

template <class Step>
void quadScheme(const char* where, SbWEObject& object, std::int32_t steps, double facesElsewhere, Step step)
{
    if (steps == 0)
        return;
    const SbWEPoolPages keepPages;
    std::int32_t i = 0;
    try {
        for (; i < steps; ++i) {
            if (i > 0 && object.faces.empty() && object.edges.empty())
                break; // nothing left for further steps to change
            if (!stepFits(where, uniformEstimate(object, facesElsewhere, quadFinish), i, steps))
                break;
            step(object);
        }
        finishQuadScheme(object, i > 0);
    } catch (const std::bad_alloc&) {
        dropHalfRefined(where, object, i + 1, steps);
    }
}

void triangleScheme(const char* where, SbWEObject& object, std::int32_t scheme, std::int32_t steps, bool smoothing,
                    bool adaptive, std::int32_t criterion, double threshold, const SbWEAdaptiveData* data,
                    double facesElsewhere)
{
    if (steps == 0)
        return;
    const SbWEPoolPages keepPages;
    std::int32_t i = 0;
    try {
        SbWETriangleSubdivision::Scratch scratch;
        object.triangulate();
        object.renumber();
        // With a criterion that reads the face normals, they are computed for the whole object
        // once; after that an adaptive step changes them only on the faces it lists, and only
        // those are recomputed.
        const bool byNormals = adaptive && SbWEAdaptive::marksByFaceNormals(criterion);
        bool normalsKept = false; // all face normals current but those of the last step's changed faces
        bool stepped = false;     // a step ran since the normals were last brought up to date
        for (; i < steps; ++i) {
            if (i > 0 && object.faces.empty() && object.edges.empty())
                break; // nothing left for further steps to change
            std::size_t marked = 0;
            if (adaptive) {
                if (byNormals && normalsKept) {
                    if (stepped)
                        SbWEObject::computeFaceNormals(scratch.changedFaces);
                    SbWEAdaptive::markFacesByCurrentNormals(object, threshold);
                } else {
                    SbWEAdaptive::markFacesByCriterion(object, criterion, threshold, data, i);
                    normalsKept = byNormals;
                }
                stepped = false;
                marked = markedFaces(object);
                // After the first step (which also ends the sharp marks) a step without marked
                // faces changes nothing, and a criterion other than the random one marks the
                // same mesh the same way again (the proximity zone only shrinks): the rest of
                // the steps would change nothing either.
                if (i > 0 && marked == 0 && criterion != AdaptiveCriterion::RANDOM_FACES)
                    break;
            }
            const double estimate = adaptive ? adaptiveEstimate(object, marked, facesElsewhere)
                                             : uniformEstimate(object, facesElsewhere, triangleFinish);
            if (!stepFits(where, estimate, i, steps))
                break;
            SbWETriangleSubdivision::step(object, scheme, smoothing, adaptive, scratch);
            stepped = true;
        }
        if (!normalsKept)
            object.computeFaceNormals();
        else if (stepped)
            SbWEObject::computeFaceNormals(scratch.changedFaces);
        object.computeVertexNormals();
    } catch (const std::bad_alloc&) {
        dropHalfRefined(where, object, i + 1, steps);
    }
}

// The steps of a uniform pass that fit for the whole mesh: every object grows by up to four
// faces of one per step.  Reported at the mesh's entry point, so every object gets the same
// number of steps.
std::int32_t stepsThatFit(const char* where, const SbWingedEdge& mesh, std::int32_t steps, double finish)
{
    double faces = double(mesh.getNumFaces());
    if (faces <= 0.0)
        return steps;
    for (std::int32_t i = 0; i < steps; ++i) {
        if (!stepFits(where, 4.0 * finish * faces, i, steps))
            return i;
        faces *= 4.0;
    }
    return steps;
}

void applyToObjects(const char* where, SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps, bool smoothing)
{
    const bool known = scheme == SbWESubdivisionScheme::CATMULL_CLARK || scheme == SbWESubdivisionScheme::LOOP ||
                       scheme == SbWESubdivisionScheme::BUTTERFLY ||
                       (smoothing && scheme == SbWESubdivisionScheme::DOO_SABIN);
    if (!known)
        return;
    // A count cut to what fits is still a pass: at least the triangulation when none fits.
    const bool quads = scheme == SbWESubdivisionScheme::CATMULL_CLARK || scheme == SbWESubdivisionScheme::DOO_SABIN;
    const std::int32_t fitting = stepsThatFit(where, mesh, steps, quads ? quadFinish : triangleFinish);
    const std::int32_t run = steps > 0 && fitting == 0 ? -1 : fitting;
    for (SbWEObject& o : mesh.objects) {
        switch (scheme) {
        case SbWESubdivisionScheme::DOO_SABIN:
            SbWESubdivision::subdivideDooSabin(o, run);
            break;
        case SbWESubdivisionScheme::CATMULL_CLARK:
            SbWESubdivision::subdivideCatmullClark(o, run, smoothing);
            break;
        case SbWESubdivisionScheme::LOOP:
            SbWESubdivision::subdivideLoop(o, run, smoothing, false, 0, 45.0, nullptr);
            break;
        case SbWESubdivisionScheme::BUTTERFLY:
            SbWESubdivision::subdivideButterfly(o, run, smoothing, false, 0, 45.0, nullptr);
            break;
        default:
            break;
        }
    }
}

} // namespace

void SbWESubdivision::subdivide(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps)
{
    if (steps == 0)
        return;
    const SbWEPoolPages keepPages;
    const bool consistent = SbWESubdivision::consistentBefore(mesh);
    applyToObjects("SbWingedEdge::subdivide", mesh, scheme, steps, true);
    SbWESubdivision::compactAfter("SbWingedEdge::subdivide", mesh, consistent);
}

void SbWESubdivision::divide(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps)
{
    if (steps == 0)
        return;
    const SbWEPoolPages keepPages;
    const bool consistent = SbWESubdivision::consistentBefore(mesh);
    applyToObjects("SbWingedEdge::divide", mesh, scheme, steps, false);
    SbWESubdivision::compactAfter("SbWingedEdge::divide", mesh, consistent);
}

bool SbWESubdivision::consistentBefore(const SbWingedEdge& mesh)
{
    try {
        return mesh.idsConsistent();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void SbWESubdivision::compactAfter(const char* where, SbWingedEdge& mesh, bool consistent)
{
    try {
        if (consistent)
            mesh.compactConsistent();
        else
            mesh.compact();
    } catch (const std::bad_alloc&) {
        warn(where, "out of memory while compacting: the mesh is left uncompacted");
    }
}

void SbWESubdivision::subdivideCatmullClark(SbWEObject& object, std::int32_t steps, bool smoothing,
                                            double facesElsewhere)
{
    quadScheme("SbWESubdivision::subdivideCatmullClark", object, steps, facesElsewhere,
               [smoothing](SbWEObject& o) { SbWECatmullClark::step(o, smoothing); });
}

void SbWESubdivision::subdivideDooSabin(SbWEObject& object, std::int32_t steps, double facesElsewhere)
{
    quadScheme("SbWESubdivision::subdivideDooSabin", object, steps, facesElsewhere,
               [](SbWEObject& o) { SbWEDooSabin::step(o); });
}

void SbWESubdivision::subdivideLoop(SbWEObject& object, std::int32_t steps, bool smoothing, bool adaptive,
                                    std::int32_t criterion, double threshold, const SbWEAdaptiveData* data,
                                    double facesElsewhere)
{
    triangleScheme("SbWESubdivision::subdivideLoop", object, SbWESubdivisionScheme::LOOP, steps, smoothing,
                   adaptive, criterion, threshold, data, facesElsewhere);
}

void SbWESubdivision::subdivideButterfly(SbWEObject& object, std::int32_t steps, bool smoothing, bool adaptive,
                                         std::int32_t criterion, double threshold, const SbWEAdaptiveData* data,
                                         double facesElsewhere)
{
    triangleScheme("SbWESubdivision::subdivideButterfly", object, SbWESubdivisionScheme::BUTTERFLY, steps,
                   smoothing, adaptive, criterion, threshold, data, facesElsewhere);
}
