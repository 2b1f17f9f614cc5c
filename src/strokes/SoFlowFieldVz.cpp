/*
  SoFlowFieldVz: draws the flow field's main directions as short translucent line segments.

  FILE FORMAT/DEFAULTS:
    SoFlowFieldVz {
        sendLines FALSE
    }

  Each vertex gets a segment of 8 screen units (4 pixels, measured at the object-space origin)
  along its direction0, centred on the vertex, in green (0, 128, 0) with alpha 160 where the
  vertex is selected and 32 where it is free; the segments are drawn from vertex arrays in one
  call, built again when the model or the field changes (and, without vertex programs, the
  scale).  The picture depends on the field's flags, which no field of this node shows, so render
  caches are invalidated.
*/
#include "strokes/SoFlowFieldVz.h"

#include "base/fields/SbFlowFieldVz.h"
#include "base/halfedge/SbHeModelVz.h"
#include "lines/LineArrays.h"
#include "lines/ScreenProjection.h"
#include "strokes/SoFlowFieldElementVz.h"
#include "strokes/SoHeModelElementVz.h"

#include <Inventor/C/glue/gl.h>
#include <Inventor/SbBox3f.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/misc/SoContextHandler.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

SO_NODE_SOURCE(SoFlowFieldVz);

namespace {

// A segment end is its vertex's position plus the half length (program.local[0].x) times the
// signed direction, which arrives as the normal; then the transformation of fixed-function
// vertex processing, and the colour as it is.  Both steps round as the old way rounds: the sum
// as the CPU forms it (a product, then a sum), the transformation as Mesa's fixed-function
// program forms it (x times the matrix's first column, then y, z and w added column by column;
// four row dot products round differently and move a few pixels of a large field).
const char* segmentProgram =
    "!!ARBvp1.0\n"
    "PARAM halfLength = program.local[0];\n"
    "PARAM columns[4] = { state.matrix.mvp.transpose };\n"
    "TEMP p, h;\n"
    "MUL p.xyz, vertex.normal, halfLength.x;\n"
    "ADD p.xyz, vertex.position, p;\n"
    "MOV p.w, vertex.position.w;\n"
    "MUL h, p.x, columns[0];\n"
    "MAD h, p.y, columns[1], h;\n"
    "MAD h, p.z, columns[2], h;\n"
    "MAD result.position, p.w, columns[3], h;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";

// Frees a node's program or buffer in a context once it is current again.
void deleteProgram(void* closure, uint32_t context)
{
    const GLuint program = GLuint(reinterpret_cast<std::uintptr_t>(closure));
    cc_glglue_glDeletePrograms(cc_glglue_instance(int(context)), 1, &program);
}

void deleteBuffer(void* closure, uint32_t context)
{
    const GLuint buffer = GLuint(reinterpret_cast<std::uintptr_t>(closure));
    cc_glglue_glDeleteBuffers(cc_glglue_instance(int(context)), 1, &buffer);
}

// The segment program in the current context, or 0 where the context has none or rejects it.
GLuint makeProgram(const cc_glglue* glue)
{
    if (!cc_glglue_has_arb_vertex_program(glue))
        return 0;
    // Errors left by others are not this program's.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint previous = 0;
    cc_glglue_glGetProgramiv(glue, GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &previous);
    GLuint program = 0;
    cc_glglue_glGenPrograms(glue, 1, &program);
    cc_glglue_glBindProgram(glue, GL_VERTEX_PROGRAM_ARB, program);
    cc_glglue_glProgramString(glue, GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                              GLsizei(std::strlen(segmentProgram)), segmentProgram);
    GLint errorAt = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    const bool compiled = glGetError() == GL_NO_ERROR && errorAt == -1;
    cc_glglue_glBindProgram(glue, GL_VERTEX_PROGRAM_ARB, GLuint(previous));
    if (compiled)
        return program;
    if (program != 0)
        cc_glglue_glDeletePrograms(glue, 1, &program);
    return 0;
}

} // namespace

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
    SoContextHandler::addContextDestructionCallback(contextDestroyed, this);
}

SoFlowFieldVz::~SoFlowFieldVz()
{
    SoContextHandler::removeContextDestructionCallback(contextDestroyed, this);
    for (const ContextDrawing& d : drawings) {
        if (d.program != 0)
            SoGLCacheContextElement::scheduleDeleteCallback(
                d.context, deleteProgram, reinterpret_cast<void*>(std::uintptr_t(d.program)));
        if (d.segments.name() != 0)
            SoGLCacheContextElement::scheduleDeleteCallback(
                d.context, deleteBuffer, reinterpret_cast<void*>(std::uintptr_t(d.segments.name())));
    }
}

// Coin calls this with the dying context current: what the node keeps there goes at once.
void SoFlowFieldVz::contextDestroyed(std::uint32_t context, void* closure)
{
    auto* self = static_cast<SoFlowFieldVz*>(closure);
    for (std::size_t i = 0; i < self->drawings.size(); ++i) {
        ContextDrawing& d = self->drawings[i];
        if (d.context != context)
            continue;
        const cc_glglue* glue = cc_glglue_instance(int(context));
        if (d.program != 0)
            cc_glglue_glDeletePrograms(glue, 1, &d.program);
        d.segments.release(glue);
        self->drawings.erase(self->drawings.begin() + std::ptrdiff_t(i));
        return;
    }
}

SoFlowFieldVz::ContextDrawing& SoFlowFieldVz::drawingFor(SoState* state)
{
    const std::uint32_t context = std::uint32_t(SoGLCacheContextElement::get(state));
    for (ContextDrawing& d : drawings)
        if (d.context == context)
            return d;
    drawings.emplace_back();
    drawings.back().context = context;
    return drawings.back();
}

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
        GLint renderMode = GL_RENDER;
        glGetIntegerv(GL_RENDER_MODE, &renderMode);
        ContextDrawing& drawing = drawingFor(state);
        const cc_glglue* glue = cc_glglue_instance(int(drawing.context));
        const bool scaling = scaleInGL && renderMode == GL_RENDER;
        if (scaling && !drawing.programTried) {
            drawing.program = makeProgram(glue);
            drawing.programTried = true;
        }
        const GLuint program = scaling ? drawing.program : 0;

        // Positions change with the model's stamp, directions with the field's; the flags do not
        // change the field's stamp.  The scale counts only where the ends are computed here.
        selection.resize(std::size_t(std::max(last + 1, 0)));
        for (int i = last; i >= 0; --i)
            selection[std::size_t(i)] = field->vertices[i]->selected ? 1 : 0;
        InputSignature& signature = drawing.signature;
        signature.begin();
        signature.add(model);
        signature.add(model->changeStamp);
        signature.add(field);
        signature.add(field->changeStamp);
        signature.add(program != 0);
        if (program == 0)
            signature.add(s);
        signature.addArray(selection.data(), std::ptrdiff_t(selection.size()));
        if (signature.end()) {
            ++arrayBuilds;
            // The colours as glColor4ub gives them.  The arrays live until the GL has its copy.
            const SbVec4f selected(0.0f, 128.0f / 255.0f, 0.0f, 160.0f / 255.0f);
            const SbVec4f free(0.0f, 128.0f / 255.0f, 0.0f, 32.0f / 255.0f);
            LineArrays arrays;
            arrays.clear(program != 0 ? LineArrays::COLORS | LineArrays::NORMALS : LineArrays::COLORS);
            arrays.reserve(2 * std::size_t(last + 1));
            arrays.begin(GL_LINES);
            for (int i = last; i >= 0; --i) {
                const SbVec3f& p = model->vertices[i]->position;
                const FlowVertex& f = *field->vertices[i];
                arrays.color(f.selected ? selected : free);
                if (program != 0) {
                    arrays.normal(f.direction0);
                    arrays.vertex(p);
                    arrays.normal(-f.direction0);
                    arrays.vertex(p);
                } else {
                    arrays.vertex(p + f.direction0 * s);
                    arrays.vertex(p - f.direction0 * s);
                }
            }
            arrays.end();
            if (!drawing.segments.fill(glue, arrays))
                signature.clear(); // no buffer to be had now: try again on the next render
        }

        if (program != 0) {
            GLint previous = 0;
            cc_glglue_glGetProgramiv(glue, GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &previous);
            cc_glglue_glBindProgram(glue, GL_VERTEX_PROGRAM_ARB, program);
            cc_glglue_glProgramLocalParameter4f(glue, GL_VERTEX_PROGRAM_ARB, 0, s, 0.0f, 0.0f, 0.0f);
            glEnable(GL_VERTEX_PROGRAM_ARB);
            drawing.segments.draw(glue);
            glDisable(GL_VERTEX_PROGRAM_ARB);
            cc_glglue_glBindProgram(glue, GL_VERTEX_PROGRAM_ARB, GLuint(previous));
        } else {
            drawing.segments.draw(glue);
        }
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
