#include "base/wingededge/subdivision/SbWEAdaptive.h"

#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWEPoolPages.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/AdaptiveCriterion.h"
#include "base/wingededge/subdivision/SbWESubdivision.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"

#include <Inventor/SbViewVolume.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Array sizes: the largest id of the list plus one (ids are list positions in a pass).
template <class List>
std::size_t idRange(const List& list)
{
    std::int32_t largest = -1;
    for (const auto& record : list)
        largest = std::max(largest, record.id);
    return std::size_t(largest + 1);
}

bool hasId(std::int32_t id, const std::vector<double>& values)
{
    return id >= 0 && std::size_t(id) < values.size();
}

// The angle between two unit vectors; rounding can put their dot product just outside [-1, 1].
double angleBetween(const SbVec3f& a, const SbVec3f& b)
{
    const double dot = double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
    return std::acos(std::clamp(dot, -1.0, 1.0));
}

SbVec3f unitOrZero(const SbVec3f& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : SbVec3f(0, 0, 0);
}

// The line of sight towards a face: the projection direction, or for a perspective view the
// direction from the eye to the first vertex of the face's first listed edge.
class LineOfSight {
public:
    explicit LineOfSight(const SbViewVolume& view)
        : perspective(view.getProjectionType() == SbViewVolume::PERSPECTIVE),
          direction(unitOrZero(view.getProjectionDirection())), eye(view.getSightPoint(0.0f))
    {
    }
    SbVec3f towards(const SbWEFace& face) const
    {
        if (!perspective || face.edges.empty() || !face.edges.front()->vertex1)
            return direction;
        return unitOrZero(face.edges.front()->vertex1->position - eye);
    }

private:
    bool perspective;
    SbVec3f direction;
    SbVec3f eye;
};

// Both faces of every two-sided edge whose value exceeds the threshold get MARKED, after every
// mark is cleared.
void markByEdges(SbWEObject& object, const std::vector<double>& values, double threshold)
{
    for (SbWEFace& f : object.faces)
        f.flags &= ~SbWEFaceFlags::MARKED;
    for (const SbWEEdge& e : object.edges)
        if (e.face1 && e.face2 && hasId(e.id, values) && values[e.id] > threshold) {
            e.face1->flags |= SbWEFaceFlags::MARKED;
            e.face2->flags |= SbWEFaceFlags::MARKED;
        }
}

// Every face is MARKED when its value exceeds the threshold and unmarked otherwise.
void markByFaces(SbWEObject& object, const std::vector<double>& values, double threshold)
{
    for (SbWEFace& f : object.faces) {
        if (hasId(f.id, values) && values[f.id] > threshold)
            f.flags |= SbWEFaceFlags::MARKED;
        else
            f.flags &= ~SbWEFaceFlags::MARKED;
    }
}

double toRadians(double degrees)
{
    return degrees * M_PI / 180.0;
}

// Face normals are single precision, so the angle between two of them is known to about 1e-7
// radians: a fold of exactly 45 degrees measures a hair above 45.  Angles within this margin of
// the threshold count as equal to it, and equal angles do not mark.
constexpr double angleMargin = 1e-6;

// The mean of the ends of the listed edges of a face (each edge both ends); false without edges.
bool edgeCentre(const SbWEFace& face, SbVec3f& centre)
{
    SbVec3f sum(0, 0, 0);
    int ends = 0;
    for (const SbWEEdge* e : face.edges) {
        sum += e->vertex1->position + e->vertex2->position;
        ends += 2;
    }
    if (ends == 0)
        return false;
    centre = sum / float(ends);
    return true;
}

// A curved PN triangle over three corners with their unit normals: the cubic Bezier triangle
// whose boundary control points lie in the corners' tangent planes.
class PnTriangle {
public:
    PnTriangle(const SbVec3f p[3], const SbVec3f n[3])
    {
        for (int i = 0; i < 3; ++i)
            corner[i] = p[i];
        // Edge control points: a third of the way along each side, projected into the tangent
        // plane of the nearer corner.
        auto edgePoint = [&](int i, int j) {
            const float w = (p[j] - p[i]).dot(n[i]);
            return (p[i] * 2.0f + p[j] - n[i] * w) / 3.0f;
        };
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            near[i] = edgePoint(i, j); // next to corner i on side i j
            far[i] = edgePoint(j, i);  // next to corner j on side i j
        }
        SbVec3f mean(0, 0, 0);
        for (int i = 0; i < 3; ++i)
            mean += near[i] + far[i];
        mean /= 6.0f;
        const SbVec3f flatCentre = (p[0] + p[1] + p[2]) / 3.0f;
        centre = mean + (mean - flatCentre) * 0.5f;
    }

    // The patch point at barycentric coordinates (b0, b1, b2) of the corners.
    SbVec3f at(float b0, float b1, float b2) const
    {
        const float b[3] = {b0, b1, b2};
        SbVec3f sum = centre * (6.0f * b0 * b1 * b2);
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            sum += corner[i] * (b[i] * b[i] * b[i]);
            sum += near[i] * (3.0f * b[i] * b[i] * b[j]);
            sum += far[i] * (3.0f * b[i] * b[j] * b[j]);
        }
        return sum;
    }
    // The distance between the patch and the flat triangle there.
    double deviation(float b0, float b1, float b2) const
    {
        const SbVec3f flat = corner[0] * b0 + corner[1] * b1 + corner[2] * b2;
        return double((at(b0, b1, b2) - flat).length());
    }

private:
    SbVec3f corner[3];
    SbVec3f near[3];
    SbVec3f far[3];
    SbVec3f centre;
};

// The patch of the triangle a, b, c over the positions and unit vertex normals.
PnTriangle patchOf(const SbWEVertex* a, const SbWEVertex* b, const SbWEVertex* c)
{
    const SbVec3f p[3] = {a->position, b->position, c->position};
    const SbVec3f n[3] = {unitOrZero(a->normal), unitOrZero(b->normal), unitOrZero(c->normal)};
    return PnTriangle(p, n);
}

// markByEdges over dihedralAngleValues without the list or an arc cosine per edge: for an angle
// limit in [0, pi] the angle exceeds it exactly when the cosine is below the limit's cosine, and
// since the arc cosine's slope is at least 1, cosines farther than a hair from the limit's decide
// alone; the few within it take the arc cosine as the values do.
void markByDihedralAngle(SbWEObject& object, double limit)
{
    for (SbWEFace& f : object.faces)
        f.flags &= ~SbWEFaceFlags::MARKED;
    const bool shortcut = limit >= 0.0 && limit <= M_PI;
    const double c = std::cos(shortcut ? limit : 0.0);
    constexpr double hair = 1e-9;
    for (const SbWEEdge& e : object.edges) {
        if (!e.face1 || !e.face2 || e.id < 0)
            continue;
        const SbVec3f& a = e.face1->normal;
        const SbVec3f& b = e.face2->normal;
        const double dot = std::clamp(double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2], -1.0, 1.0);
        const bool exceeds = shortcut && dot < c - hair   ? true
                             : shortcut && dot > c + hair ? false
                                                          : std::acos(dot) > limit;
        if (exceeds) {
            e.face1->flags |= SbWEFaceFlags::MARKED;
            e.face2->flags |= SbWEFaceFlags::MARKED;
        }
    }
}

} // namespace

void SbWEAdaptive::subdivideAdaptive(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps, bool smoothing)
{
    subdivideAdaptive(mesh, scheme, steps, smoothing, AdaptiveCriterion::DIHEDRAL_ANGLE, 45.0, nullptr);
}

void SbWEAdaptive::subdivideAdaptive(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps, bool smoothing,
                                     std::int32_t criterion, double threshold, const SbWEAdaptiveData* data)
{
    if (steps == 0)
        return;
    if (scheme != SbWESubdivisionScheme::LOOP && scheme != SbWESubdivisionScheme::BUTTERFLY)
        return;
    const SbWEPoolPages keepPages;
    const bool consistent = SbWESubdivision::consistentBefore(mesh);
    // Each object's steps are planned beside the faces the other objects hold at the time.
    double faces = double(mesh.getNumFaces());
    for (SbWEObject& o : mesh.objects) {
        const double own = double(o.faces.size());
        if (scheme == SbWESubdivisionScheme::LOOP)
            SbWESubdivision::subdivideLoop(o, steps, smoothing, true, criterion, threshold, data, faces - own);
        else
            SbWESubdivision::subdivideButterfly(o, steps, smoothing, true, criterion, threshold, data, faces - own);
        faces += double(o.faces.size()) - own;
    }
    SbWESubdivision::compactAfter("SbWingedEdge::subdivideAdaptive", mesh, consistent);
}

void SbWEAdaptive::markFacesByCriterion(SbWEObject& object, std::int32_t criterion, double threshold,
                                        const SbWEAdaptiveData* data, std::int32_t step)
{
    using namespace AdaptiveCriterion;
    switch (criterion) {
    case DIHEDRAL_ANGLE:
    case NORMAL_ANGLE:
        object.computeFaceNormals();
        markByDihedralAngle(object, toRadians(threshold) + angleMargin);
        break;
    case RANDOM_FACES:
        markByFaces(object, randomFaceValues(object), 0.5);
        break;
    case VIEW_ANGLE:
        if (data && data->view)
            markByFaces(object, viewAngleValues(object, *data->view), toRadians(90.0 - threshold));
        break;
    case SILHOUETTE_EDGES:
        if (data && data->view)
            markByEdges(object, silhouetteEdgeValues(object, *data->view), 0.5);
        break;
    case PATCH_DEVIATION:
        markByEdges(object, patchDeviationValues(object), threshold);
        break;
    case OBJECT_PROXIMITY:
        if (data && data->objects)
            markByFaces(object, objectProximityValues(object, *data->objects, data->proximity, step + 1),
                        threshold);
        break;
    case MEAN_EDGE_LENGTH:
        if (data && data->meanEdgeLength)
            markByFaces(object, meanEdgeLengthValues(object, *data->meanEdgeLength), threshold);
        break;
    default:
        break; // NO_VALUES and unknown codes: the marks stay as they are
    }
}

bool SbWEAdaptive::marksByFaceNormals(std::int32_t criterion)
{
    return criterion == AdaptiveCriterion::DIHEDRAL_ANGLE || criterion == AdaptiveCriterion::NORMAL_ANGLE;
}

void SbWEAdaptive::markFacesByCurrentNormals(SbWEObject& object, double threshold)
{
    markByDihedralAngle(object, toRadians(threshold) + angleMargin);
}

std::vector<double> SbWEAdaptive::dihedralAngleValues(SbWEObject& object)
{
    object.computeFaceNormals();
    std::vector<double> values(idRange(object.edges), 0.0);
    for (const SbWEEdge& e : object.edges)
        if (e.face1 && e.face2 && hasId(e.id, values))
            values[e.id] = angleBetween(e.face1->normal, e.face2->normal);
    return values;
}

std::vector<double> SbWEAdaptive::randomFaceValues(const SbWEObject& object)
{
    std::vector<double> values(idRange(object.faces), 0.0);
    for (const SbWEFace& f : object.faces) {
        const double value = double(std::rand()) / double(RAND_MAX);
        if (hasId(f.id, values))
            values[f.id] = value;
    }
    return values;
}

std::vector<double> SbWEAdaptive::viewAngleValues(SbWEObject& object, const SbViewVolume& view)
{
    object.computeFaceNormals();
    const LineOfSight sight(view);
    std::vector<double> values(idRange(object.faces), 0.0);
    for (const SbWEFace& f : object.faces)
        if (hasId(f.id, values)) {
            const SbVec3f d = sight.towards(f);
            const double dot = std::fabs(double(f.normal[0]) * d[0] + double(f.normal[1]) * d[1] +
                                         double(f.normal[2]) * d[2]);
            values[f.id] = std::acos(std::min(dot, 1.0));
        }
    return values;
}

std::vector<double> SbWEAdaptive::silhouetteEdgeValues(SbWEObject& object, const SbViewVolume& view)
{
    object.computeFaceNormals();
    const LineOfSight sight(view);
    for (SbWEFace& f : object.faces)
        f.flags = f.normal.dot(sight.towards(f)) <= 0.0f ? SbWEFaceFlags::FACES_VIEWER : 0u;
    std::vector<double> values(idRange(object.edges), 0.0);
    for (const SbWEEdge& e : object.edges)
        if (e.face1 && e.face2 && hasId(e.id, values))
            values[e.id] = (e.face1->flags != 0) != (e.face2->flags != 0) ? 1.0 : 0.0;
    return values;
}

std::vector<double> SbWEAdaptive::patchDeviationValues(SbWEObject& object)
{
    object.computeFaceNormals();
    object.computeVertexNormals();
    std::vector<double> values(idRange(object.edges), 0.0);
    for (const SbWEEdge& e : object.edges) {
        if (!e.face1 || !e.face2 || !e.next1 || !e.prev2 || !hasId(e.id, values))
            continue;
        // The vertices opposite the edge: the far ends of its wings at vertex1 in both faces.
        const SbWEVertex* a = e.vertex1;
        const SbWEVertex* b = e.vertex2;
        const SbWEVertex* c = e.next1->vertex1 == a ? e.next1->vertex2 : e.next1->vertex1;
        const SbWEVertex* d = e.prev2->vertex1 == a ? e.prev2->vertex2 : e.prev2->vertex1;
        const PnTriangle first = patchOf(a, b, c);
        const PnTriangle second = patchOf(b, a, d);
        const float third = 1.0f / 3.0f;
        values[e.id] = first.deviation(0.5f, 0.5f, 0.0f) + first.deviation(third, third, third) +
                       second.deviation(third, third, third);
    }
    return values;
}

std::vector<double> SbWEAdaptive::objectProximityValues(const SbWEObject& object,
                                                        const std::list<SbWEObject>& objects,
                                                        const std::vector<SbWEAdaptiveData::Proximity>& pairs,
                                                        std::int32_t stepNumber)
{
    // The pairs' centres: the mean of the ends of every edge of the named object.
    struct Zone {
        bool self = false;
        bool found = false;
        SbVec3f centre;
        double radius = 0.0;
    };
    std::vector<Zone> zones;
    for (const SbWEAdaptiveData::Proximity& pair : pairs) {
        Zone zone;
        zone.self = pair.objectId == object.objectId;
        zone.radius = stepNumber != 0 ? pair.radius / stepNumber : pair.radius;
        SbVec3f sum(0, 0, 0);
        std::size_t ends = 0;
        for (const SbWEObject& o : objects) {
            if (o.objectId != pair.objectId)
                continue;
            for (const SbWEEdge& e : o.edges) {
                sum += e.vertex1->position + e.vertex2->position;
                ends += 2;
            }
        }
        zone.found = ends > 0;
        zone.centre = zone.found ? sum / float(ends) : SbVec3f(0, 0, 0);
        zones.push_back(zone);
    }

    std::vector<double> values(idRange(object.faces), 0.0);
    for (const SbWEFace& f : object.faces) {
        SbVec3f centre;
        if (!hasId(f.id, values) || !edgeCentre(f, centre))
            continue;
        double value = 0.0;
        for (const Zone& zone : zones) {
            if (zone.self) {
                value = 1.0;
                continue;
            }
            if (!zone.found)
                continue;
            const double r = zone.radius;
            const double d = double((centre - zone.centre).length());
            if (d < r && (r - d) / r > value)
                value = (r - d) / r;
        }
        values[f.id] = value;
    }
    return values;
}

std::vector<double> SbWEAdaptive::meanEdgeLengthValues(const SbWEObject& object, double length)
{
    std::vector<double> values(idRange(object.faces), 0.0);
    for (const SbWEFace& f : object.faces) {
        if (!hasId(f.id, values) || f.edges.empty())
            continue;
        double sum = 0.0;
        for (const SbWEEdge* e : f.edges)
            sum += double((e->vertex2->position - e->vertex1->position).length());
        values[f.id] = sum / double(f.edges.size()) > length ? 1.0 : 0.0;
    }
    return values;
}
