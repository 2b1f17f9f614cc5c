/*
 * Draws the line set that the current state holds as unlit GL line segments in pure green, on top
 * of everything, during GL render traversals only; any other action leaves the callback at once.
 */
#include "LineSetDrawing.h"

#include "lines/SoLineCoordinateIndexElement.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>

void drawLineSetInGreen(void*, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    SoState* state = action->getState();
    // What it draws depends on the line elements, which no cache tracks.
    SoCacheElement::invalidate(state);
    const SbLineArray<int32_t> lines = SoLineCoordinateIndexElement::get(state);
    const SoCoordinateElement* coords = SoCoordinateElement::getInstance(state);
    // The enable, current-colour and line attributes are saved here and restored after drawing, so
    // the disabled lighting, disabled depth test and green colour do not carry over to later
    // nodes.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor3f(0, 1, 0);
    glBegin(GL_LINES);
    // Each adjacent index pair becomes its own GL_LINES segment, and a pair touching a separator
    // or an index past the coordinates is skipped, so 0,1,2,-1,3,4 draws 0–1, 1–2 and 3–4.
    for (int32_t i = 0; i + 1 < lines.num; ++i)
        if (lines[i] >= 0 && lines[i + 1] >= 0 && lines[i] < coords->getNum() &&
            lines[i + 1] < coords->getNum()) {
            glVertex3fv(coords->get3(lines[i]).getValue());
            glVertex3fv(coords->get3(lines[i + 1]).getValue());
        }
    glEnd();
    glPopAttrib();
}
