/*
  SoLineConcatenator: joins the two-vertex polylines of the current line set into chains.

  FILE FORMAT/DEFAULTS:
    SoLineConcatenator {
        modifyMethod PIXEL_BASED
    }

  No fields of its own; modifyMethod is ignored.  Runs in render and callback traversals.

  A segment joins the one before or after it at a coordinate that at most two segments end at.
  Each chain is grown from its first listed segment, backward from that segment's first vertex,
  then forward from its second; a closed ring comes out as one polyline that starts and ends at
  the same coordinate.  Polylines of three or more vertices, and of one vertex, are copied as they
  are and join nothing.  Index lists of fewer than 3 entries pass unchanged; entries outside the
  coordinates are dropped with their segments.
*/
#include "lines/SoLineConcatenator.h"

#include "lines/SoLineCoordinateIndexElement.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCoordinateElement.h>

#include <algorithm>

SO_NODE_SOURCE(SoLineConcatenator);

void SoLineConcatenator::initClass()
{
    LUMETRA_LINE_MODIFIER_INIT_CLASS(SoLineConcatenator);
    if (SoLineCoordinateIndexElement::getClassTypeId() == SoType::badType())
        SoLineCoordinateIndexElement::initClass();
    SO_ENABLE(SoGLRenderAction, SoLineCoordinateIndexElement);
    SO_ENABLE(SoCallbackAction, SoLineCoordinateIndexElement);
    // Read for its count only: indices are checked against it.
    SO_ENABLE(SoGLRenderAction, SoCoordinateElement);
    SO_ENABLE(SoCallbackAction, SoCoordinateElement);
}

SoLineConcatenator::SoLineConcatenator()
{
    SO_NODE_CONSTRUCTOR(SoLineConcatenator);
}

SoLineConcatenator::~SoLineConcatenator() {}

void SoLineConcatenator::GLRender(SoGLRenderAction* action)
{
    SoLineConcatenator::doAction(action);
}

void SoLineConcatenator::callback(SoCallbackAction* action)
{
    SoLineConcatenator::doAction(action);
}

void SoLineConcatenator::doAction(SoAction* action)
{
    SoState* state = action->getState();
    const SbLineArray<int32_t> in = SoLineCoordinateIndexElement::get(state);
    if (in.num < 3)
        return;
    const int32_t coordCount = SoCoordinateElement::getInstance(state)->getNum();
    checked.check("SoLineConcatenator::doAction", in.values, in.num, coordCount);
    concatenate(checked.values, checked.num, output.gather());
    const int32_t* joined = output.publish(state);
    SoLineCoordinateIndexElement::set(state, this, output.size(), joined);
}

void SoLineConcatenator::concatenate(const int32_t* list, int32_t n, std::vector<int32_t>& output)
{
    output.reserve(size_t(n));
    int32_t largest = -1;
    for (int32_t i = 0; i < n; ++i)
        largest = std::max(largest, list[i]);
    const int32_t coordinates = largest + 1;
    firstPartner.assign(size_t(coordinates), -1);
    secondPartner.assign(size_t(coordinates), -1);
    joinable.assign(size_t(coordinates), 1);
    used.assign(size_t(n), 0);

    // Registration: each end of a polyline of at most two vertices records the position of the
    // other end; a third segment at a coordinate makes it a dead end.
    auto enter = [&](int32_t coordinate, int32_t otherPosition) {
        if (firstPartner[coordinate] == -1)
            firstPartner[coordinate] = otherPosition;
        else if (secondPartner[coordinate] == -1)
            secondPartner[coordinate] = otherPosition;
        else
            joinable[coordinate] = 0;
    };
    for (int32_t start = 0; start < n;) {
        int32_t end = start;
        while (list[end] != -1) // the list is ended by -1
            used[end++] = 1;
        if (end - start <= 2) {
            const int32_t p = start, q = end - 1;
            enter(list[p], q);
            enter(list[q], p);
        }
        start = end + 1;
    }

    // The position of the other vertex of the segment whose vertex sits at `far`, or -1 when
    // `far` is a polyline of one vertex (nothing to follow).  far + 1 is inside the list: every
    // vertex position is followed by another entry, at least the ending -1.
    auto otherEnd = [&](int32_t far) -> int32_t {
        if (list[far + 1] != -1)
            return far + 1;
        if (far > 0 && list[far - 1] != -1)
            return far - 1;
        return -1;
    };
    // One step along the chain from the segment (near, far): the next (near, far) pair, or false
    // at the chain's end.
    auto step = [&](int32_t& near, int32_t& far) {
        const int32_t v = list[far];
        const int32_t nextFar = firstPartner[v] == near ? secondPartner[v] : firstPartner[v];
        if (nextFar == -1)
            return false;
        const int32_t nextNear = otherEnd(nextFar);
        if (nextNear == -1 || !used[nextNear] || !joinable[list[nextNear]])
            return false;
        near = nextNear;
        far = nextFar;
        return true;
    };

    // Output: chains grown from each segment not yet written, longer polylines as they are.
    for (int32_t start = 0; start < n;) {
        int32_t end = start;
        while (list[end] != -1)
            ++end;
        const int32_t length = end - start;
        if (length != 2) {
            output.insert(output.end(), list + start, list + end + 1);
        } else if (used[start]) {
            // Backward from the segment's first vertex.
            backward.clear();
            int32_t near = start + 1, far = start;
            do {
                backward.push_back(list[far]);
                used[far] = used[near] = 0;
            } while (step(near, far));
            output.insert(output.end(), backward.rbegin(), backward.rend());
            // Forward from its second vertex.
            near = start;
            far = start + 1;
            do {
                output.push_back(list[far]);
                used[far] = used[near] = 0;
            } while (step(near, far));
            output.push_back(-1);
        }
        start = end + 1;
    }
}
