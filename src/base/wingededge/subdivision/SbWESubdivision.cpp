#include "base/wingededge/subdivision/SbWESubdivision.h"

#include "base/wingededge/SbWETriangulator.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/SbWECatmullClark.h"
#include "base/wingededge/subdivision/SbWEDooSabin.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"
#include "base/wingededge/subdivision/SbWEAdaptive.h"
#include "base/wingededge/subdivision/SbWETriangleSubdivision.h"

namespace {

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

void triangleScheme(SbWEObject& object, std::int32_t scheme, std::int32_t steps, bool smoothing, bool adaptive,
                    std::int32_t criterion, double threshold, const SbWEAdaptiveData* data)
{
    if (steps == 0)
        return;
    object.triangulate();
    object.renumber();
    for (std::int32_t i = 0; i < steps; ++i) {
        if (adaptive)
            SbWEAdaptive::markFacesByCriterion(object, criterion, threshold, data, i);
        SbWETriangleSubdivision::step(object, scheme, smoothing, adaptive);
    }
    object.computeFaceNormals();
    object.computeVertexNormals();
}

void applyToObjects(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps, bool smoothing)
{
    for (SbWEObject& o : mesh.objects) {
        switch (scheme) {
        case SbWESubdivisionScheme::DOO_SABIN:
            if (smoothing)
                SbWESubdivision::subdivideDooSabin(o, steps);
            break;
        case SbWESubdivisionScheme::CATMULL_CLARK:
            SbWESubdivision::subdivideCatmullClark(o, steps, smoothing);
            break;
        case SbWESubdivisionScheme::LOOP:
            SbWESubdivision::subdivideLoop(o, steps, smoothing, false, 0, 45.0, nullptr);
            break;
        case SbWESubdivisionScheme::BUTTERFLY:
            SbWESubdivision::subdivideButterfly(o, steps, smoothing, false, 0, 45.0, nullptr);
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
    applyToObjects(mesh, scheme, steps, true);
    mesh.compact();
}

void SbWESubdivision::divide(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps)
{
    if (steps == 0)
        return;
    applyToObjects(mesh, scheme, steps, false);
    mesh.compact();
}

void SbWESubdivision::subdivideCatmullClark(SbWEObject& object, std::int32_t steps, bool smoothing)
{
    if (steps == 0)
        return;
    for (std::int32_t i = 0; i < steps; ++i)
        SbWECatmullClark::step(object, smoothing);
    finishQuadScheme(object, steps > 0);
}

void SbWESubdivision::subdivideDooSabin(SbWEObject& object, std::int32_t steps)
{
    if (steps == 0)
        return;
    for (std::int32_t i = 0; i < steps; ++i)
        SbWEDooSabin::step(object);
    finishQuadScheme(object, steps > 0);
}

void SbWESubdivision::subdivideLoop(SbWEObject& object, std::int32_t steps, bool smoothing, bool adaptive,
                                    std::int32_t criterion, double threshold, const SbWEAdaptiveData* data)
{
    triangleScheme(object, SbWESubdivisionScheme::LOOP, steps, smoothing, adaptive, criterion, threshold, data);
}

void SbWESubdivision::subdivideButterfly(SbWEObject& object, std::int32_t steps, bool smoothing, bool adaptive,
                                         std::int32_t criterion, double threshold, const SbWEAdaptiveData* data)
{
    triangleScheme(object, SbWESubdivisionScheme::BUTTERFLY, steps, smoothing, adaptive, criterion, threshold,
                   data);
}
