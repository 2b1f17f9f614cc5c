#pragma once
// The point-based steganographic encoders of the line output.  A set holds a copy of the page
// polylines (inches) collected by the output's walk; each encoder hides a code string in a new
// list of polylines that replaces the drawing.  Every encoder walks the code with a
// SteganoBitWalk of its own, from the code's first byte, so a slot sequence always starts with
// the code's start.
//
// - Ratio: each sub-segment of the re-sampled lines carries at most one extra point, drawn after
//   its end point and lying on it at bit/7 of its length; a sub-segment without one is a byte
//   boundary.
// - Angle: the lines become rows of short hairs, one per re-sampled point, at (angle - bit)
//   degrees to the line (angle + 1 for a boundary).
// - Length: the points along each segment are spaced (bit + 1)/8 of a step apart, 9/8 of a step
//   for a boundary, with 1/32-step fillers where a spacing does not fit.
// - Colour: every sub-segment of the re-sampled lines is its own two-point stroke and carries one
//   value (a bit number, or -1 for a boundary) that the writer turns into its colour.
//
// Ratio and angle hide the code in fractions and angles, so it survives a uniform scale of the
// page; length hides it in absolute spacings.
//
// Segments shorter than minimumSegment carry nothing that a reader of the drawing could measure
// (a repeated vertex, two vertices on one window pixel): every encoder skips them before taking a
// slot, so the code stays in step.
#include "lines/PagePoint.h"

#include <cstdint>
#include <vector>

class SteganoLineSet {
public:
    explicit SteganoLineSet(const std::vector<PagePolyline>& polylines);

    // Shortest segment, in inches, that carries code.
    static constexpr double minimumSegment = 1.0e-6;

    // Every segment of at least minimumSegment as its own polyline of points `step` apart from
    // its start, the last interval between 0.5 and 1.5 steps long; a segment shorter than 1.5
    // steps keeps only its two ends.
    std::vector<PagePolyline> resample() const;

    // The encoders; code is a NUL-terminated byte string, step (inches) is stored in `step`.
    std::vector<PagePolyline> encodeRatio(const char* code, float step);
    std::vector<PagePolyline> encodeAngle(const char* code, float step, float angle,
                                          float hairLength);
    std::vector<PagePolyline> encodeLength(const char* code, float step);
    void encodeColor(const char* code, std::vector<PagePolyline>& outPolylines,
                     std::vector<int32_t>& outValues, float step);

    // a + (b - a) * bit / 7; false, with point untouched, for a bit outside 0 to 7.
    static bool encodedPoint(int bit, const PagePoint& a, const PagePoint& b, PagePoint& point);
    // p + length * normalised(direction turned by (angle - bit) degrees about z).
    static PagePoint hairEnd(const PagePoint& p, const PagePoint& direction, float angle,
                             float length, int bit);

    std::vector<PagePolyline> polylines;
    float step = 0.1f; // inches
};
