#pragma once
// Moves the vertices of the current line set by random offsets or along a sine wave across the
// line, for a hand-drawn look.  Only the coordinates change; the index list and the per-vertex
// elements stay.
#include "lines/PublishedLineArray.h"
#include "lines/SoLineModifier.h"

#include <Inventor/SbLinear.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>

#include <cstdint>
#include <vector>

class SoState;

class SoLinePerturbator : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLinePerturbator);

public:
    static void initClass();
    SoLinePerturbator();

    enum PerturbateMethod {
        SINUS = 0,   // a sine wave across each polyline, numCycles screen units long
        COSINUS = 1, // nothing: the line set passes unchanged
        RANDOM = 2   // a random offset per coordinate, the same in every traversal
    };

    SoSFBool fixedEndPoints; // RANDOM: polyline ends stay where they are
    SoSFFloat numCycles;     // SINUS: the wavelength in screen units
    SoSFFloat amplitude;     // the largest offset, in screen units (object units for RANDOM
                             // unless PIXEL_BASED)
    SoSFEnum perturbateMethod;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLinePerturbator() override;

private:
    // Calls visit(first, count) for every run of entries inside the coordinates in the index
    // list, as runs[first .. first + count) of coordinate indices; returns the entries outside.
    template <class Visit>
    int32_t forEachRun(const int32_t* values, int32_t num, int32_t coordCount, Visit visit);

    // Both move outCoords by up to a (the amplitude).
    void randomOffsets(SoState* state, const int32_t* values, int32_t num, float a);
    void sineWave(SoState* state, const int32_t* values, int32_t num, float a);

    PublishedLineArray<SbVec3f> outCoords;   // the published coordinates, as many as came in
    std::vector<SbVec3f> inCoords;           // the incoming coordinates
    std::vector<int32_t> run;                // scratch: the coordinate indices of one run
    std::vector<SbVec2f> screen, directions; // scratch: its screen points and directions
    std::vector<char> fixed;                 // scratch: coordinates that end a polyline
};
