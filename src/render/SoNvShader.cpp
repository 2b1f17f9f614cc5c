/*
  SoNvShader: an NV register-combiner, texture-shader or vertex program for the rest of the
  enclosing separator.

  FILE FORMAT/DEFAULTS:
    SoNvShader {
        program ""
    }

  program: the program text, recognised by its first characters: "!!RC1.0", "!!TS1.0",
  "!!VP1.0", "!!VSP1.0", "!!VCP1.0", or "vs.1.0", "vs.1.1", "ps.1.0", "ps.1.1" (recognised and
  reported as not supported).  The languages are those of kits/nvparse.h.

  GL render compiles a changed text into the display list of the current GL context and then,
  unless the text failed or `program` is ignored, makes that list current through
  SoRegisterCombinersElement.  Other actions do nothing.
*/
#include "render/SoNvShader.h"

#include "kits/nvparse.h"
#include "render/SoRegisterCombinersElement.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/sensors/SoFieldSensor.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>

namespace {

// Deletes a display list once its own context is current again.
void deleteList(void* closure, uint32_t)
{
    glDeleteLists(GLuint(reinterpret_cast<std::uintptr_t>(closure)), 1);
}

// True while any display list is being compiled (a render cache, or the caller's own).
bool listBeingRecorded()
{
    GLint index = 0;
    glGetIntegerv(GL_LIST_INDEX, &index);
    return index != 0;
}

} // namespace

SO_NODE_SOURCE(SoNvShader);

void SoNvShader::initClass()
{
    if (SoRegisterCombinersElement::getClassTypeId() == SoType::badType())
        SoRegisterCombinersElement::initClass();
    SO_NODE_INIT_CLASS(SoNvShader, SoNode, "Node");
    SO_ENABLE(SoGLRenderAction, SoRegisterCombinersElement);
}

SoNvShader::SoNvShader()
{
    SO_NODE_CONSTRUCTOR(SoNvShader);
    SO_NODE_ADD_FIELD(program, (""));
    programSensor.reset(new SoFieldSensor(compile, this));
    programSensor->attach(&program);
}

SoNvShader::~SoNvShader()
{
    programSensor.reset();
    // Each list goes in its own context, the next time that context renders.
    for (const ContextList& entry : lists)
        if (entry.list != 0)
            SoGLCacheContextElement::scheduleDeleteCallback(
                entry.context, deleteList, reinterpret_cast<void*>(std::uintptr_t(entry.list)));
}

void SoNvShader::compile(void* node, SoSensor*)
{
    auto* shader = static_cast<SoNvShader*>(node);
    ++shader->programChange;
    // A render cache built since the field changed (one that passed over the node) would never
    // let GL render find the mark: notify the parents again, so that their caches are dropped.
    shader->touch();
}

std::uint32_t SoNvShader::getDisplayList(std::uint32_t cacheContext) const
{
    for (const ContextList& entry : lists)
        if (entry.context == cacheContext)
            return entry.list;
    return 0;
}

SoNvShader::ContextList& SoNvShader::listFor(std::uint32_t context)
{
    for (ContextList& entry : lists)
        if (entry.context == context)
            return entry;
    ContextList entry;
    entry.context = context;
    lists.push_back(entry);
    return lists.back();
}

void SoNvShader::GLRender(SoGLRenderAction* action)
{
    if (program.isIgnored())
        return;
    SoState* state = action->getState();

    // A change whose sensor has not fired yet (nothing has run the delay queue since, as when a
    // scene is read and drawn at once offscreen) is taken here, so the frame draws the current
    // text.  No cache above can be replaying: the change itself dropped them.
    if (programSensor->isScheduled()) {
        programSensor->unschedule();
        ++programChange;
    }

    ContextList& entry = listFor(std::uint32_t(SoGLCacheContextElement::get(state)));

    // A changed text is compiled now, unless a display list is being recorded (GL lists do not
    // nest): then the open caches are thrown away and the next frame, uncached, compiles.
    if (entry.compiledChange != programChange) {
        if (SoCacheElement::anyOpen(state) || listBeingRecorded())
            SoCacheElement::invalidate(state);
        else
            compileList(entry);
    }

    if (entry.list != 0)
        SoRegisterCombinersElement::set(state, this, int32_t(entry.list));
}

void SoNvShader::compileList(ContextList& entry)
{
    // Reserve a display-list id in this context.
    if (entry.list == 0) {
        entry.list = glGenLists(1);
        if (entry.list == 0)
            return; // no id to be had now: the next frame tries again
    }

    // Compile the program into it, without executing it.
    glNewList(GLuint(entry.list), GL_COMPILE);
    nvparse(program.getValue().getString(), 0);
    glEndList();
    entry.compiledChange = programChange;

    // A text with errors leaves no list; its messages are printed once per change.
    if (nvparse_get_errors()[0] != nullptr) {
        if (reportedChange != programChange) {
            std::fputs("SoNvShader: Parse error!\n", stderr);
            nvparse_print_errors(stderr);
            reportedChange = programChange;
        }
        glDeleteLists(GLuint(entry.list), 1);
        entry.list = 0;
    }
}
