#pragma once
// The geometry of a line drawing as vertex arrays: positions and, when asked for, a colour, a
// normal and a texture coordinate per vertex, cut into GL primitives.  It is filled the way
// immediate mode draws (begin a primitive, set the current values, add vertices, end it), so
// the arrays hold exactly the vertices and values immediate mode would have sent; consecutive
// primitives of one kind form a run that one glMultiDrawArrays draws.  No GL is called here:
// LineArrayBuffers draws the arrays.
#include "base/support/ChangeStamp.h"

#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/SbVec4f.h>

#include <cstdint>
#include <vector>

class LineArrays {
public:
    // The values carried besides positions (bits).
    enum Values { COLORS = 1, NORMALS = 2, TEXTURE_COORDS = 4 };

    LineArrays();

    // Empties the arrays for new geometry whose vertices carry the given values, and takes a new
    // change stamp.  The current values start as black, (0, 0, 1) and (0, 0).
    void clear(unsigned values);
    // Makes room for the given number of vertices in every carried array (a hint: more may be
    // added).
    void reserve(std::size_t vertices);
    // Starts a primitive (a GL primitive mode) at the next vertex; end() closes it.  A primitive
    // without vertices is dropped.
    void begin(unsigned primitive);
    void end();
    // The current values, copied into each following vertex (when carried).
    void color(const SbVec4f& rgba) { currentColor = rgba; }
    void normal(const SbVec3f& n) { currentNormal = n; }
    void texCoord(const SbVec2f& st) { currentTexCoord = st; }
    // Adds a vertex to the open primitive.
    void vertex(const SbVec3f& p);

    // Consecutive primitives of one mode: their first vertices and vertex counts.
    struct Run {
        unsigned primitive = 0;
        std::vector<std::int32_t> first;
        std::vector<std::int32_t> count;
    };

    unsigned values() const { return carried; }
    bool empty() const { return runList.empty(); }
    const std::vector<Run>& runs() const { return runList; }
    const std::vector<SbVec3f>& positions() const { return positionArray; }
    const std::vector<SbVec4f>& colors() const { return colorArray; }
    const std::vector<SbVec3f>& normals() const { return normalArray; }
    const std::vector<SbVec2f>& texCoords() const { return texCoordArray; }
    // Taken by clear(): buffers filled from older arrays hold a different stamp.
    ChangeStamp stamp() const { return changeStamp; }

private:
    unsigned carried = 0;
    std::vector<SbVec3f> positionArray;
    std::vector<SbVec4f> colorArray;
    std::vector<SbVec3f> normalArray;
    std::vector<SbVec2f> texCoordArray;
    std::vector<Run> runList;
    SbVec4f currentColor;
    SbVec3f currentNormal;
    SbVec2f currentTexCoord;
    unsigned openPrimitive = 0;
    std::int32_t openFirst = -1; // first vertex of the open primitive; -1 when none is open
    ChangeStamp changeStamp;
};
