#pragma once
// The reading and writing side of a line modifier that replaces the current line set: it reads
// the incoming coordinates, index list and parameterization, gathers the new set apart from them
// and publishes it.
//
// The new set never shares storage with the incoming one, even when the incoming set is what this
// same node published earlier in the traversal (a node used twice, DEF and USE): the new arrays
// are published only once they are complete, and the published ones stay as they are for as long
// as an element may read them (see PublishedLineArray).  So a reused node gives what two equal
// nodes give.
//
// A modifier's doAction runs: read (too little: the set passes unchanged), its own checks of its
// fields, start (the list checked, the new set empty), the new set built with addPoint, addIndex
// and endPolyline, publish.
#include "lines/LineIndexCheck.h"
#include "lines/PublishedLineArray.h"
#include "lines/SoLineArrayElement.h"

#include <Inventor/SbLinear.h>

#include <cstdint>
#include <vector>

class SoCoordinateElement;
class SoNode;
class SoState;

class LineOutputBuilder {
public:
    // Enables, for the GL render action and when asked for the callback action, the elements a
    // modifier reads and sets through a builder: the coordinates, the index list and the
    // parameterization, and for the callback action also the screen projection's matrices and
    // window size.  Called from the modifier's initClass.
    static void enableElements(bool inCallbackTraversals);

    // Reads the state's line set.  False when its index list has fewer than leastIndices
    // entries or there are fewer than 2 coordinates: the set then passes unchanged.
    bool read(SoState* state, int32_t leastIndices = 3);

    // The incoming set as read.
    const SoCoordinateElement* incomingCoordinates() const { return coordElement; }
    SbLineArray<int32_t> incomingIndices() const { return indicesIn; }
    SbLineArray<float> incomingParameterization() const { return parameterizationIn; }

    // After read: checks the index list (see LineIndexCheck; `where` names the caller in its
    // message), gathers the coordinates in one array and carries the parameterization along when
    // it holds at least 2 values and one per index position.  The new set starts empty.
    void start(const char* where);

    // The incoming set after start: a well-formed list over coordCount coordinates.
    const SbVec3f* coords = nullptr;
    int32_t coordCount = 0;
    const int32_t* list = nullptr;
    int32_t num = 0;
    bool repaired() const { return checked.repaired; }
    bool carried() const { return carry; }
    // The parameterization at an index position of list (0 when not carried).
    float param(int32_t position) const
    {
        return parameterization ? parameterization[position] : 0.0f;
    }
    // The parameterization of a new point on the segment from list position i to i + 1: the
    // values there interpolated by the point's screen distance from the segment's start over the
    // segment's screen length, and kept between them (along a curve that distance need not grow
    // steadily).  The value at i when the length is 0 or not finite.
    float paramAlong(int32_t i, float distance, float length) const;

    // Building the new set.  Parameterization values are kept only when it is carried.
    // A new coordinate with a new index.
    void addPoint(const SbVec3f& point, float value);
    // An index (of the incoming or the new coordinates).
    void addIndex(int32_t index, float value);
    // The end of a polyline: -1, and -1.0 in the parameterization.
    void endPolyline() { addIndex(-1, -1.0f); }
    // The incoming coordinates, in order, as the first new coordinates.
    void copyCoordinates();

    // The new set as gathered so far, for edits in place.
    std::vector<SbVec3f>& newCoordinates() { return coordsOut.gathering(); }
    std::vector<int32_t>& newIndices() { return indicesOut.gathering(); }
    std::vector<float>& newParameterization() { return parameterizationOut.gathering(); }

    // Sets the index list, the coordinates when withCoordinates and the parameterization when it
    // is carried to the new set, with node as their setter.
    void publish(SoState* state, SoNode* node, bool withCoordinates = true);

private:
    const SoCoordinateElement* coordElement = nullptr;
    SbLineArray<int32_t> indicesIn;
    SbLineArray<float> parameterizationIn;
    const float* parameterization = nullptr; // aligned with list, null when not carried
    bool carry = false;

    LineIndexCheck checked;
    std::vector<SbVec3f> coordScratch; // the coordinates when the element holds no 3-D array

    PublishedLineArray<SbVec3f> coordsOut;
    PublishedLineArray<int32_t> indicesOut;
    PublishedLineArray<float> parameterizationOut;
};
