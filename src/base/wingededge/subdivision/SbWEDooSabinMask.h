#pragma once
// The geometric rule of Doo-Sabin subdivision in its simple averaging form: the corner point of
// a vertex P in a face is the mean of P, the face centroid and the midpoints of the face's two
// edges at P (not the cosine-weighted form of the published scheme).
#include <Inventor/SbVec3f.h>

class SbWEDooSabinMask {
public:
    static SbVec3f cornerPoint(const SbVec3f& p, const SbVec3f& centroid, const SbVec3f& midIn,
                               const SbVec3f& midOut)
    {
        return (p + centroid + midIn + midOut) * 0.25f;
    }
};
