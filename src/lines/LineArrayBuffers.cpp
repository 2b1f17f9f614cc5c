/*
 * Draws line arrays with OpenGL vertex arrays, keeping one buffer object per GL context, each
 * filled from the arrays when their stamp changes. draw() packs positions, colors, normals and
 * texture coordinates back to back, in that buffer or straight from client memory when buffer
 * objects are missing or cannot be made. A context destruction callback frees a dying context's
 * buffer at once. The destructor hands the other buffers to Coin, which deletes them once their
 * context is current.
 */
#include "lines/LineArrayBuffers.h"

#include "lines/LineArrays.h"

#include <Inventor/C/glue/gl.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/misc/SoContextHandler.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace {

// Frees a buffer of a node that is gone, once its context is current again.
void deleteBuffer(void* closure, uint32_t context)
{
    // The closure is the buffer name itself, packed into the pointer through uintptr_t by the
    // destructor; it points at no memory.
    const GLuint buffer = GLuint(reinterpret_cast<std::uintptr_t>(closure));
    cc_glglue_glDeleteBuffers(cc_glglue_instance(int(context)), 1, &buffer);
}

// Byte sizes of the arrays in the order the buffer holds them.
template <class T>
std::intptr_t bytesOf(const std::vector<T>& v)
{
    return std::intptr_t(v.size() * sizeof(T));
}

} // namespace

LineArrayBuffers::LineArrayBuffers()
{
    SoContextHandler::addContextDestructionCallback(contextDestroyed, this);
}

LineArrayBuffers::~LineArrayBuffers()
{
    SoContextHandler::removeContextDestructionCallback(contextDestroyed, this);
    // Buffers are not deleted here because their context need not be current; deleteBuffer runs
    // later in the right one.
    for (const ContextBuffer& b : buffers)
        if (b.buffer != 0)
            SoGLCacheContextElement::scheduleDeleteCallback(
                b.context, deleteBuffer, reinterpret_cast<void*>(std::uintptr_t(b.buffer)));
}

// Coin calls this with the dying context current: its buffer can be freed at once.
void LineArrayBuffers::contextDestroyed(uint32_t context, void* closure)
{
    auto* self = static_cast<LineArrayBuffers*>(closure);
    for (std::size_t i = 0; i < self->buffers.size(); ++i) {
        const ContextBuffer& b = self->buffers[i];
        if (b.context != context)
            continue;
        if (b.buffer != 0)
            cc_glglue_glDeleteBuffers(cc_glglue_instance(int(context)), 1, &b.buffer);
        // bufferFor keeps at most one entry per context, so the search can stop here; the erase
        // also invalidates b, which is not touched afterwards.
        self->buffers.erase(self->buffers.begin() + std::ptrdiff_t(i));
        return;
    }
}

LineArrayBuffers::ContextBuffer* LineArrayBuffers::bufferFor(uint32_t context)
{
    for (ContextBuffer& b : buffers)
        if (b.context == context)
            return &b;
    const cc_glglue* glue = cc_glglue_instance(int(context));
    ContextBuffer b;
    b.context = context;
    cc_glglue_glGenBuffers(glue, 1, &b.buffer);
    // A failed name is not stored, so the next draw tries again; until then draw reads from client
    // memory.
    if (b.buffer == 0)
        return nullptr;
    buffers.push_back(b);
    // The pointer stays valid only until buffers next grows or shrinks; draw uses it within one
    // call.
    return &buffers.back();
}

void LineArrayBuffers::draw(SoState* state, const LineArrays& arrays)
{
    if (arrays.empty())
        return;
    const uint32_t context = uint32_t(SoGLCacheContextElement::get(state));
    const cc_glglue* glue = cc_glglue_instance(int(context));

    // The arrays, one after the other: in a buffer object of this context (filled when its stamp
    // is old), or in our own memory.
    struct Part {
        const void* data;
        std::intptr_t bytes;
        std::intptr_t offset;
    };
    Part parts[] = {{arrays.positions().data(), bytesOf(arrays.positions()), 0},
                    {arrays.colors().data(), bytesOf(arrays.colors()), 0},
                    {arrays.normals().data(), bytesOf(arrays.normals()), 0},
                    {arrays.texCoords().data(), bytesOf(arrays.texCoords()), 0}};
    // Offsets are running byte sums: positions of 120 bytes, no colors and normals of 120 bytes
    // give offsets 0, 120 and 120 and a total of 240.
    std::intptr_t total = 0;
    for (Part& part : parts) {
        part.offset = total;
        total += part.bytes;
    }
    const bool bufferObjects = cc_glglue_has_vertex_buffer_object(glue);
    // The caller's array buffer binding is saved so that it can be restored after drawing.
    GLint previousBuffer = 0;
    if (bufferObjects)
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    ContextBuffer* buffer = bufferObjects ? bufferFor(context) : nullptr;
    if (buffer) {
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, buffer->buffer);
        // glBufferData with no data sizes the store to the total, then each part that has bytes is
        // copied to its offset.
        if (!buffer->filled || buffer->stamp != arrays.stamp()) {
            cc_glglue_glBufferData(glue, GL_ARRAY_BUFFER, total, nullptr, GL_STATIC_DRAW);
            for (const Part& part : parts)
                if (part.bytes > 0)
                    cc_glglue_glBufferSubData(glue, GL_ARRAY_BUFFER, part.offset, part.bytes,
                                              part.data);
            buffer->filled = true;
            buffer->stamp = arrays.stamp();
        }
    } else if (previousBuffer != 0) {
        // With an array buffer bound, the client pointers below would be read as offsets into it.
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, 0);
    }
    auto pointer = [&](const Part& part) -> const void* {
        // With a buffer bound, a part's pointer is its byte offset in the buffer.
        return buffer ? reinterpret_cast<const void*>(part.offset) : part.data;
    };

    // Only the arrays that carry values are enabled.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, pointer(parts[0]));
    if (parts[1].bytes > 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, pointer(parts[1]));
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (parts[2].bytes > 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, pointer(parts[2]));
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (parts[3].bytes > 0) {
        if (cc_glglue_has_multitexture(glue))
            cc_glglue_glClientActiveTexture(glue, GL_TEXTURE0);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, pointer(parts[3]));
    }

    // Multidraw sends a run's pieces in one call; otherwise each first/count pair gets its own
    // glDrawArrays.
    const bool multidraw = cc_glglue_has_multidraw_vertex_arrays(glue);
    for (const LineArrays::Run& run : arrays.runs()) {
        if (multidraw) {
            cc_glglue_glMultiDrawArrays(glue, GLenum(run.primitive), run.first.data(),
                                        run.count.data(), GLsizei(run.first.size()));
        } else {
            for (std::size_t i = 0; i < run.first.size(); ++i)
                glDrawArrays(GLenum(run.primitive), run.first[i], run.count[i]);
        }
    }

    glPopClientAttrib();
    // Put back the caller's binding, also unbinding ours when the caller had none.
    if (buffer || previousBuffer != 0)
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, GLuint(previousBuffer));
}
