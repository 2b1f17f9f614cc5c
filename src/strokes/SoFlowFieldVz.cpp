/*
  SoFlowFieldVz: draws the flow field's main directions as short translucent line segments.

  FILE FORMAT/DEFAULTS:
    SoFlowFieldVz {
        sendLines FALSE
    }

  Each vertex gets a segment of 8 screen units (4 pixels, measured at the object-space origin)
  along its direction0, centred on the vertex, in green (0, 128, 0) with alpha 160 where the
  vertex is selected and 32 where it is free; the segments are drawn from vertex arrays in one
  call, built again when the model, the field or the scale changes.  The picture depends on the
  field's flags, which no field of this node shows, so render caches are invalidated.
*/
#include "strokes/SoFlowFieldVz.h"

#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/SbHeModelVz.h"
#include "lines/ScreenProjection.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoHeModelElementVz.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>

#include <algorithm>

SO_NODE_SOURCE(SoFlowFieldVz);

void SoFlowFieldVz::initClass()
{
    if (SoHeModelElementVz::getClassTypeId() == SoType::badType())
        SoHeModelElementVz::initClass();
    if (SoFlowFieldElementVz::getClassTypeId() == SoType::badType())
        SoFlowFieldElementVz::initClass();
    SO_NODE_INIT_CLASS(SoFlowFieldVz, SoShape, "Shape");
    SO_ENABLE(SoGLRenderAction, SoHeModelElementVz);
    SO_ENABLE(SoGLRenderAction, SoFlowFieldElementVz);
}

SoFlowFieldVz::SoFlowFieldVz()
{
    SO_NODE_CONSTRUCTOR(SoFlowFieldVz);
    SO_NODE_ADD_FIELD(sendLines, (FALSE));
}

SoFlowFieldVz::~SoFlowFieldVz() = default;

void SoFlowFieldVz::GLRender(SoGLRenderAction* action)
{
    SoState* state = action->getState();
    if (state->isElementEnabled(SoCacheElement::getClassStackIndex()))
        SoCacheElement::invalidate(state);
    const SbHeModelVz* model = SoHeModelElementVz::get(state);
    const SbFlowFieldVz* field = SoFlowFieldElementVz::get(state);
    // A field made for another model (one rebuilt since the field's last reset) would be read
    // past its end.
    if (model && field && sendLines.getValue() && field->modelStamp == model->changeStamp) {
        glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT |
                     GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_LIGHTING);
        glShadeModel(GL_FLAT);

        const SbVec3f origin(0.0f, 0.0f, 0.0f);
        const float s = (unprojectOffset(state, SbVec2f(0.0f, 8.0f), origin) - origin).length();
        const int last = std::min<int>(model->lastVertexIndex,
                                       int(std::min(model->vertices.size(), field->vertices.size())) - 1);
        // Positions change with the model's stamp, directions with the field's; the flags do not
        // change the field's stamp.
        selection.resize(std::size_t(std::max(last + 1, 0)));
        for (int i = last; i >= 0; --i)
            selection[std::size_t(i)] = field->vertices[i]->selected ? 1 : 0;
        signature.begin();
        signature.add(model);
        signature.add(model->changeStamp);
        signature.add(field);
        signature.add(field->changeStamp);
        signature.add(s);
        signature.addArray(selection.data(), std::ptrdiff_t(selection.size()));
        if (signature.end()) {
            // The colours as glColor4ub gives them.
            const SbVec4f selected(0.0f, 128.0f / 255.0f, 0.0f, 160.0f / 255.0f);
            const SbVec4f free(0.0f, 128.0f / 255.0f, 0.0f, 32.0f / 255.0f);
            arrays.clear(LineArrays::COLORS);
            arrays.begin(GL_LINES);
            for (int i = last; i >= 0; --i) {
                const SbVec3f& p = model->vertices[i]->position;
                const FlowVertex& f = *field->vertices[i];
                arrays.color(f.selected ? selected : free);
                arrays.vertex(p + f.direction0 * s);
                arrays.vertex(p - f.direction0 * s);
            }
            arrays.end();
        }
        buffers.draw(state, arrays);
        glPopAttrib();
    }
    inherited::GLRender(action);
}

void SoFlowFieldVz::generatePrimitives(SoAction*) {}

void SoFlowFieldVz::computeBBox(SoAction*, SbBox3f& box, SbVec3f& center)
{
    box.makeEmpty();
    center.setValue(0.0f, 0.0f, 0.0f);
}
