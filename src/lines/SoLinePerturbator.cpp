/*
  SoLinePerturbator: moves line vertices randomly or along a sine wave.

  FILE FORMAT/DEFAULTS:
    SoLinePerturbator {
        modifyMethod PIXEL_BASED
        fixedEndPoints TRUE
        numCycles 1
        amplitude 1
        perturbateMethod RANDOM
    }

  modifyMethod: RANDOM only: PIXEL_BASED offsets in screen units (two per pixel), across the
    screen at the vertex's depth; SCREEN_BASED and OBJECT_BASED offsets in object space.
  fixedEndPoints: RANDOM only: TRUE keeps the first and last vertex of every polyline.
  numCycles: SINUS only: the wavelength in screen units along the polyline.
  amplitude: the largest offset.
  perturbateMethod:
    SINUS (0): every inner vertex v of a polyline moves sin(6.28318 acc / numCycles) amplitude
      screen units across the line, acc being the polyline's screen length up to v; the ends
      never move.
    COSINUS (1): computes nothing; the line set passes unchanged.
    RANDOM (2): every coordinate, used or not, moves by r amplitude per axis (two screen axes for
      PIXEL_BASED, three object axes otherwise), with r = (value mod 32000) 0.0000625 - 1 in
      [-1, 1) from the node's own pseudo-random sequence.

  Mended behaviour, where a plain reading of the rules above gives a fault:
  - RANDOM draws from a generator of its own with a fixed seed, restarted at every traversal:
    the offsets are the same in every redraw, callback traversal and export, and in every run of
    the program, and no other user of rand() changes them.  Each coordinate draws its numbers
    whether it moves or not, so fixedEndPoints changes no other offset.
  - fixedEndPoints keeps the ends of every polyline, not the first and last entries of the
    coordinate list (in a line set from silhouette extraction the first one is an unused point).
  - SINUS moves a vertex along its polyline's screen normal, the perpendicular of its direction
    along the line (the sum of its unit incoming and outgoing screen directions), so a line in
    any screen direction waves; a vertex at an arc length of numCycles / 4 moves by amplitude.
  - COSINUS passes the set through instead of publishing coordinates it never wrote.
  - SINUS with a non-positive numCycles (or NaN) prints one message and passes the set through.
  - An amplitude that is not a finite number takes its default 1, with one message.
  - A vertex that is not a finite point stays as it is and nothing is computed from it: RANDOM
    moves the other coordinates as it would anyway; SINUS lets it end the pieces of its polyline
    on either side, each measured and waved on its own, so no vertex after it depends on it.
    A moved point that would not be finite keeps its place.  So no coordinate is ever NaN that
    was not NaN before.

  Runs in render traversals, and in callback traversals where the line elements are enabled for
  them.  A coordinate shared by polylines keeps the value written last.  Sets of fewer than 3
  index entries or 2 coordinates pass unchanged.  Entries outside the coordinates are never
  read: they split their polyline (one message names the count).
*/
#include "lines/SoLinePerturbator.h"

#include "base/support/Warning.h"
#include "lines/FiniteValues.h"
#include "lines/PolylineDirections.h"
#include "lines/ScreenProjection.h"
#include "lines/ScreenProjector.h"
#include "lines/SoLineCoordinateIndexElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoNormalElement.h>

#include <cmath>
#include <random>

namespace {

// The random sequence starts here at every traversal.
const unsigned randomSeed = 20011;

// The next random number in [-1, 1).
float nextOffset(std::minstd_rand& random)
{
    return float(random() % 32000u) * 0.0000625f - 1.0f;
}

} // namespace

SO_NODE_SOURCE(SoLinePerturbator);

void SoLinePerturbator::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLinePerturbator);
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoGLRenderAction, SoNormalElement);
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
}

SoLinePerturbator::SoLinePerturbator()
{
    SO_NODE_CONSTRUCTOR(SoLinePerturbator);
    SO_NODE_ADD_FIELD(fixedEndPoints, (TRUE));
    SO_NODE_ADD_FIELD(numCycles, (1.0f));
    SO_NODE_ADD_FIELD(amplitude, (1.0f));
    SO_NODE_ADD_FIELD(perturbateMethod, (RANDOM));
    SO_NODE_DEFINE_ENUM_VALUE(PerturbateMethod, SINUS);
    SO_NODE_DEFINE_ENUM_VALUE(PerturbateMethod, COSINUS);
    SO_NODE_DEFINE_ENUM_VALUE(PerturbateMethod, RANDOM);
    SO_NODE_SET_SF_ENUM_TYPE(perturbateMethod, PerturbateMethod);
}

SoLinePerturbator::~SoLinePerturbator() {}

void SoLinePerturbator::GLRender(SoGLRenderAction* action)
{
    SoLinePerturbator::doAction(action);
}

void SoLinePerturbator::callback(SoCallbackAction* action)
{
    SoLinePerturbator::doAction(action);
}

template <class Visit>
int32_t SoLinePerturbator::forEachRun(const int32_t* values, int32_t num, int32_t coordCount,
                                      Visit visit)
{
    int32_t outside = 0;
    run.clear();
    for (int32_t i = 0; i <= num; ++i) {
        const int32_t index = i < num ? values[i] : -1; // an unended last polyline ends here
        if (index >= 0 && index < coordCount) {
            run.push_back(index);
            continue;
        }
        if (index != -1)
            ++outside;
        if (!run.empty())
            visit();
        run.clear();
    }
    return outside;
}

void SoLinePerturbator::doAction(SoAction* action)
{
    SoState* state = action->getState();
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    const SbLineArray<int32_t> indices = SoLineCoordinateIndexElement::get(state);
    const int32_t coordCount = coords->getNum();
    if (indices.num < 3 || coordCount < 2)
        return;
    const int method = perturbateMethod.getValue();
    if (method != RANDOM && method != SINUS)
        return; // COSINUS: nothing to compute
    if (method == SINUS && !std::isgreater(numCycles.getValue(), 0.0f)) { // NaN too
        warn("SoLinePerturbator::doAction",
             "numCycles %g is not positive: the line set passes unchanged",
             double(numCycles.getValue()));
        return;
    }

    inCoords.resize(size_t(coordCount));
    for (int32_t i = 0; i < coordCount; ++i)
        inCoords[size_t(i)] = coords->get3(i);
    outCoords.gather() = inCoords;
    const float a = finiteFieldValue("SoLinePerturbator::doAction", "amplitude", amplitude, 1.0f);
    if (method == RANDOM)
        randomOffsets(state, indices.values, indices.num, a);
    else
        sineWave(state, indices.values, indices.num, a);
    const SbVec3f* values = outCoords.publish(state);
    SoCoordinateElement::set3(state, this, outCoords.size(), values);
}

void SoLinePerturbator::randomOffsets(SoState* state, const int32_t* values, int32_t num,
                                      float a)
{
    const int32_t coordCount = int32_t(inCoords.size());
    // Polyline ends, when they stay.
    fixed.assign(inCoords.size(), 0);
    const int32_t outside = forEachRun(values, num, coordCount, [&]() {
        fixed[size_t(run.front())] = 1;
        fixed[size_t(run.back())] = 1;
    });
    if (outside > 0)
        warn("SoLinePerturbator::doAction", "%d %s outside the %d coordinates not read",
             int(outside), outside == 1 ? "index" : "indices", int(coordCount));
    const bool keepEnds = fixedEndPoints.getValue();

    // One offset per coordinate, in order.
    std::minstd_rand random(randomSeed);
    const bool onScreen = modifyMethod.getValue() == PIXEL_BASED;
    std::vector<SbVec3f>& moved = outCoords.gathering();
    for (int32_t c = 0; c < coordCount; ++c) {
        const float r1 = nextOffset(random), r2 = nextOffset(random);
        const float r3 = onScreen ? 0.0f : nextOffset(random);
        const SbVec3f& p = inCoords[size_t(c)];
        if ((keepEnds && fixed[size_t(c)]) || !isFinitePoint(p))
            continue;
        const SbVec3f q = onScreen ? unprojectOffset(state, SbVec2f(r1 * a, r2 * a), p)
                                   : p + SbVec3f(r1, r2, r3) * a;
        if (isFinitePoint(q))
            moved[size_t(c)] = q;
    }
}

void SoLinePerturbator::sineWave(SoState* state, const int32_t* values, int32_t num, float a)
{
    const int32_t coordCount = int32_t(inCoords.size());
    const ScreenProjector projector(state);
    const float wavelength = numCycles.getValue();
    std::vector<SbVec3f>& moved = outCoords.gathering();
    // One piece of a run, vertices first .. first + m - 1, all finite: its inner vertices move.
    auto wave = [&](size_t first, size_t m) {
        if (m < 3)
            return; // no inner vertex
        screen.resize(m);
        directions.resize(m);
        for (size_t j = 0; j < m; ++j)
            screen[j] = projector.project(inCoords[size_t(run[first + j])]);
        polylineDirections(screen.data(), int32_t(m), directions.data());
        float acc = 0.0f;
        for (size_t j = 1; j + 1 < m; ++j) {
            acc += (screen[j] - screen[j - 1]).length();
            const float t = acc / wavelength;
            const float s = float(std::sin(6.28318 * double(t))) * a;
            const SbVec2f across = unitDirection(perpendicular2D(state, directions[j]));
            const SbVec3f& p = inCoords[size_t(run[first + j])];
            const SbVec3f q = unprojectOffset(state, across * s, p);
            if (isFinitePoint(q))
                moved[size_t(run[first + j])] = q;
        }
    };
    const int32_t outside = forEachRun(values, num, coordCount, [&]() {
        // A vertex that is not finite stays where it is and ends the pieces beside it, so
        // nothing computed after it depends on it.
        for (size_t first = 0; first < run.size();) {
            size_t end = first;
            while (end < run.size() && isFinitePoint(inCoords[size_t(run[end])]))
                ++end;
            wave(first, end - first);
            first = end + 1;
        }
    });
    if (outside > 0)
        warn("SoLinePerturbator::doAction", "%d %s outside the %d coordinates not read",
             int(outside), outside == 1 ? "index" : "indices", int(coordCount));
}
