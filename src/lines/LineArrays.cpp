/*
 * Records line geometry in immediate-mode order: begin marks the open primitive's first vertex,
 * vertex appends a position plus the carried current values, and end files the primitive as a
 * first/count pair in a run; clear resets all and takes a new stamp.
 */
#include "lines/LineArrays.h"

LineArrays::LineArrays()
{
    clear(0);
}

void LineArrays::clear(unsigned values)
{
    carried = values;
    positionArray.clear();
    colorArray.clear();
    normalArray.clear();
    texCoordArray.clear();
    runList.clear();
    currentColor.setValue(0.0f, 0.0f, 0.0f, 1.0f);
    currentNormal.setValue(0.0f, 0.0f, 1.0f);
    currentTexCoord.setValue(0.0f, 0.0f);
    openFirst = -1;
    nextChangeStamp(changeStamp);
}

void LineArrays::reserve(std::size_t vertices)
{
    positionArray.reserve(vertices);
    if (carried & COLORS)
        colorArray.reserve(vertices);
    if (carried & NORMALS)
        normalArray.reserve(vertices);
    if (carried & TEXTURE_COORDS)
        texCoordArray.reserve(vertices);
}

void LineArrays::begin(unsigned primitive)
{
    // A begin without an end closes the previous primitive rather than losing its vertices.
    if (openFirst >= 0)
        end();
    openPrimitive = primitive;
    openFirst = std::int32_t(positionArray.size());
}

void LineArrays::end()
{
    if (openFirst < 0)
        return;
    const std::int32_t count = std::int32_t(positionArray.size()) - openFirst;
    if (count > 0) {
        // A primitive of the same mode as the last run extends that run: two line strips of 3 and
        // 2 vertices give one run with first {0, 3} and count {3, 2}.
        if (runList.empty() || runList.back().primitive != openPrimitive) {
            runList.emplace_back();
            runList.back().primitive = openPrimitive;
        }
        runList.back().first.push_back(openFirst);
        runList.back().count.push_back(count);
    }
    openFirst = -1;
}

void LineArrays::vertex(const SbVec3f& p)
{
    if (openFirst < 0)
        return;
    positionArray.push_back(p);
    if (carried & COLORS)
        colorArray.push_back(currentColor);
    if (carried & NORMALS)
        normalArray.push_back(currentNormal);
    if (carried & TEXTURE_COORDS)
        texCoordArray.push_back(currentTexCoord);
}
