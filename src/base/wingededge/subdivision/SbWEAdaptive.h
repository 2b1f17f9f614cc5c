#pragma once
// Adaptive subdivision: a Loop or Butterfly pass that refines only where a criterion marks the
// faces (face flag MARKED) before every step, and the criteria with their value functions.
// Criterion codes: AdaptiveCriterion.h; their extra data: SbWEAdaptiveData.
#include "base/wingededge/subdivision/SbWEAdaptiveData.h"

#include <cstdint>
#include <list>
#include <vector>

class SbViewVolume;
class SbWEObject;
class SbWingedEdge;

class SbWEAdaptive {
public:
    // The pass with criterion DIHEDRAL_ANGLE at 45 degrees and no extra data.
    static void subdivideAdaptive(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps, bool smoothing);
    // Nothing when steps is 0.  Scheme LOOP or BUTTERFLY: every object gets the scheme's driver
    // with adaptivity on, then the mesh is compacted; any other scheme does nothing at all.
    static void subdivideAdaptive(SbWingedEdge& mesh, std::int32_t scheme, std::int32_t steps, bool smoothing,
                                  std::int32_t criterion, double threshold, const SbWEAdaptiveData* data);

    // Sets or clears MARKED on the object's faces by the criterion and threshold t (step: the
    // index of the coming step, from 0).  Edge criteria first clear every mark, then mark both
    // faces of every two-sided edge whose value exceeds the threshold; face criteria mark the
    // faces whose value exceeds it and unmark the others.  An unknown code, NO_VALUES, and a
    // criterion without its data leave the marks as they are.
    static void markFacesByCriterion(SbWEObject& object, std::int32_t criterion, double threshold,
                                     const SbWEAdaptiveData* data, std::int32_t step);

    // Whether the criterion marks by the face normals alone, recomputing them all first
    // (DIHEDRAL_ANGLE, NORMAL_ANGLE).
    static bool marksByFaceNormals(std::int32_t criterion);
    // markFacesByCriterion for those criteria on face normals that are current already: the
    // normals are read, not recomputed.
    static void markFacesByCurrentNormals(SbWEObject& object, double threshold);

    // Value functions, indexed by edge id or face id (sized by the largest id + 1).

    // Per edge: the angle in radians between the normals of its two faces (0 without both faces),
    // after recomputing the face normals.
    static std::vector<double> dihedralAngleValues(SbWEObject& object);
    // Per face: rand() scaled by the generator's maximum to [0, 1]; the generator is not seeded.
    static std::vector<double> randomFaceValues(const SbWEObject& object);
    // Per face: the angle in radians (0 head-on, pi/2 edge-on) between its normal and the line of
    // sight (the projection direction, or for a perspective view the direction from the eye to
    // the face's first vertex), after recomputing the face normals.
    static std::vector<double> viewAngleValues(SbWEObject& object, const SbViewVolume& view);
    // Per edge: 1 where exactly one of its two faces faces the viewer, else 0.  Overwrites every
    // face's whole flags word with FACES_VIEWER or 0 (the line of sight as for viewAngleValues).
    static std::vector<double> silhouetteEdgeValues(SbWEObject& object, const SbViewVolume& view);
    // Per edge: how far the surface bends away from the edge's two flat triangles (0 without both
    // faces), after recomputing face and vertex normals.  Over each triangle a cubic patch is
    // built from its corners and vertex normals (a curved PN triangle: edge control points at
    // thirds projected into the corners' tangent planes, the centre point lifted by half the
    // mean offset of the edge points); the value sums the distances between patch and flat
    // triangle at the edge's midpoint and at the centroids of both triangles.
    static std::vector<double> patchDeviationValues(SbWEObject& object);
    // Per face: its centre (the mean of the ends of its listed edges) against every pair's
    // object centre (the mean of the ends of all that object's edges): 1 for a pair that names
    // this object, else the largest (r - d) / r over the pairs with r = radius / stepNumber and
    // distance d < r; 0 when none is that close.  stepNumber counts from 1.
    static std::vector<double> objectProximityValues(const SbWEObject& object, const std::list<SbWEObject>& objects,
                                                     const std::vector<SbWEAdaptiveData::Proximity>& pairs,
                                                     std::int32_t stepNumber);
    // Per face: 1 when the mean length of its listed edges exceeds length, else 0.
    static std::vector<double> meanEdgeLengthValues(const SbWEObject& object, double length);
};
