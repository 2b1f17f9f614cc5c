/*
 * Records what the state holds at the point where a callback node sits in the traversal. The probe
 * callback copies the coordinate element and each enabled line element into a caller-owned
 * LineSetSnapshot, replacing the previous traversal's copy. polylines and segments then split the
 * recorded index list at its negative entries. The flag that decides whether render caches are
 * invalidated lives in the snapshot and is set when the node is made.
 */
#include "LineSetProbe.h"

#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineParameterizationElement.h"
#include "lines/SoLineTextureCoordinateElement.h"
#include "lines/SoLineThicknessElement.h"
#include "lines/SoOrientedCoordinateElement.h"
#include "strokes/SoLineDensityElementVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoCallback.h>

namespace {

template <class Element, class T>
void copyElement(SoState* state, std::vector<T>& out)
{
    // The vector is cleared first, so an element that is disabled or empty in this traversal
    // leaves it empty instead of holding the previous traversal's values.
    out.clear();
    if (!state->isElementEnabled(Element::getClassStackIndex()))
        return;
    const Element* e =
        static_cast<const Element*>(state->getConstElement(Element::getClassStackIndex()));
    if (e->num > 0 && e->values)
        out.assign(e->values, e->values + e->num);
}

void probe(void* data, SoAction* action)
{
    LineSetSnapshot* s = static_cast<LineSetSnapshot*>(data);
    const bool render = action->isOfType(SoGLRenderAction::getClassTypeId());
    // Render traversals always count, but callback traversals count only when the snapshot asks
    // for them.
    if (!render && !(s->recordCallbacks && action->isOfType(SoCallbackAction::getClassTypeId())))
        return;
    SoState* state = action->getState();
    if (render && s->invalidateCaches)
        SoCacheElement::invalidate(state);
    // The count is raised before copying, so a test can tell how many traversals reached the
    // probe; ModifierScene expects exactly one.
    ++s->traversals;
    s->coords.clear();
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    for (int i = 0; i < coords->getNum(); ++i)
        s->coords.push_back(coords->get3(i));
    copyElement<SoLineCoordinateIndexElement>(state, s->indices);
    copyElement<SoLineParameterizationElement>(state, s->parameterization);
    copyElement<SoLineTextureCoordinateElement>(state, s->textureCoords);
    copyElement<SoLineThicknessElement>(state, s->thickness);
    copyElement<SoOrientedCoordinateElement>(state, s->orientation);
    copyElement<SoLineTaperElementVz>(state, s->taper);
    copyElement<SoLineTriangleElementVz>(state, s->triangles);
    copyElement<SoLineDensityElementVz>(state, s->density);
}

} // namespace

std::vector<std::vector<int32_t>> LineSetSnapshot::polylines() const
{
    std::vector<std::vector<int32_t>> lines;
    std::vector<int32_t> current;
    for (int32_t i : indices) {
        // Each negative entry ends one polyline, so 0,1,2,-1,3,4,-1 gives {0,1,2} and {3,4}, and
        // two negatives in a row give an empty polyline.
        if (i < 0) {
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(i);
        }
    }
    if (!current.empty())
        lines.push_back(current); // not ended by -1: shows up as an extra, unterminated line
    return lines;
}

std::vector<std::pair<SbVec3f, SbVec3f>> LineSetSnapshot::segments() const
{
    std::vector<std::pair<SbVec3f, SbVec3f>> result;
    for (const auto& line : polylines())
        if (line.size() == 2 && line[0] < int32_t(coords.size()) && line[1] < int32_t(coords.size()))
            result.emplace_back(coords[line[0]], coords[line[1]]);
    return result;
}

SoCallback* newLineSetProbe(LineSetSnapshot* into, bool invalidateCaches)
{
    // The flag is written into the snapshot itself, which overwrites any value the caller set
    // there.
    into->invalidateCaches = invalidateCaches;
    SoCallback* node = new SoCallback;
    node->setCallback(probe, into);
    return node;
}
