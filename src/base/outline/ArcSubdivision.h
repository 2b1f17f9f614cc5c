#pragma once
// How many straight pieces stand for a circular arc or a full disc: at least one piece per
// quarter turn begun, and pieces no longer than a given length in pixels.  Counts are bounded, so
// a huge radius or a tiny (or non-positive) piece length never asks for an endless polygon.
class ArcSubdivision {
public:
    // Pieces of an arc of the given span (radians) and radius: the larger of
    // ceil(span 2/pi - 1e-6) and ceil(span radius / maxLength); 0 for a zero span.
    static int arcSegments(float span, float radius, float maxLength);
    // Corners of a full disc: ceil(2 pi radius / maxLength), at least 5.
    static int discCorners(float radius, float maxLength);

    // The largest count handed out.
    static constexpr int maxSegments = 65535;
    // Piece lengths below this (and non-finite ones) count as this.
    static constexpr float minLength = 0.01f;
};
