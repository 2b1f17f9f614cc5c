#pragma once
// Joins the points of a finalized model that lie at bit-identical positions.  A 3DS object holds at
// most 65,535 points, so a larger model arrives as several objects, each with its own copy of the
// points along a cut; files written without shared points give every triangle three points of its
// own.  Kept apart, such points make every edge between them a border.
//
// Points are joined only where the surface stays a consistently oriented 2-manifold: two parts
// that touch at a single point, three or more faces on one edge, two corners of one triangle and
// neighbours of opposite orientation keep their points apart.  Points that no triangle uses are left
// as they are.
#include <cstdint>
#include <memory>
#include <vector>

class HeModel;

// For every vertex of the finalized model, the id of the point it becomes.  Points are numbered
// 0, 1, ... in the order of their first vertex, so where nothing is joined every vertex keeps its
// own id.
std::vector<int32_t> weldMap(const HeModel& model);

// Replaces the finalized model by the finalized model of its points joined as weldMap joins them,
// its triangles in their order, and returns the number of points joined.  The model as read is
// freed before the joined one is built, so the two never take memory together.  When nothing is
// joined the result is 0 and the model stays as it is.
int32_t weldPoints(std::unique_ptr<HeModel>& model);
