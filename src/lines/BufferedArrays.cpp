/*
 * Copies LineArrays either into one GL array buffer, with positions, colours and normals packed
 * end to end, or into a held copy when buffer objects are missing or keepInMemory asks for it;
 * draw() then points the vertex arrays at buffer offsets or at that copy's memory and replays the
 * recorded runs. fill() has to come before draw() draws anything, and release() deletes the buffer
 * and resets everything fill() set.
 */
#include "lines/BufferedArrays.h"

#include <Inventor/C/glue/gl.h>

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

template <class T>
std::intptr_t bytesOf(const std::vector<T>& v)
{
    // The size in bytes, as glBufferData and glBufferSubData take it.
    return std::intptr_t(v.size() * sizeof(T));
}

} // namespace

bool BufferedArrays::supported(const cc_glglue* glue)
{
    return cc_glglue_has_vertex_buffer_object(glue);
}

bool BufferedArrays::fill(const cc_glglue* glue, const LineArrays& arrays)
{
    runs.clear();
    values = 0;
    // Decided anew at each fill, so a context change or keepInMemory takes effect on the next
    // fill.
    inMemory = memoryOnly || !supported(glue);
    if (inMemory) {
        held = arrays;
        // Only colours and normals are recorded; texture coordinates are never drawn.
        values = arrays.values() & (LineArrays::COLORS | LineArrays::NORMALS);
        runs = arrays.runs();
        return true;
    }
    // A previous in-memory copy is dropped, since the data now lives in the buffer.
    held = LineArrays();
    // The buffer is generated once and then refilled in place.
    if (buffer == 0)
        cc_glglue_glGenBuffers(glue, 1, &buffer);
    if (buffer == 0)
        return false;

    // Positions, then colours, then normals, one after the other.
    const std::intptr_t positionBytes = bytesOf(arrays.positions());
    // Example: 120 bytes of positions and 160 of colours give colorOffset 120, normalOffset 280,
    // and a total of 280 plus the normal bytes.
    const std::intptr_t colorBytes = (arrays.values() & LineArrays::COLORS) ? bytesOf(arrays.colors()) : 0;
    const std::intptr_t normalBytes = (arrays.values() & LineArrays::NORMALS) ? bytesOf(arrays.normals()) : 0;
    colorOffset = positionBytes;
    normalOffset = colorOffset + colorBytes;
    const std::intptr_t total = normalOffset + normalBytes;

    GLint previous = 0;
    // The caller's binding is saved and restored at the end, leaving the GL state as found.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, buffer);
    // Allocates the whole store without data; each part is then written at its offset.
    cc_glglue_glBufferData(glue, GL_ARRAY_BUFFER, total, nullptr, GL_STATIC_DRAW);
    if (positionBytes > 0)
        cc_glglue_glBufferSubData(glue, GL_ARRAY_BUFFER, 0, positionBytes, arrays.positions().data());
    if (colorBytes > 0)
        cc_glglue_glBufferSubData(glue, GL_ARRAY_BUFFER, colorOffset, colorBytes, arrays.colors().data());
    if (normalBytes > 0)
        cc_glglue_glBufferSubData(glue, GL_ARRAY_BUFFER, normalOffset, normalBytes, arrays.normals().data());
    cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, GLuint(previous));

    values = (colorBytes > 0 ? unsigned(LineArrays::COLORS) : 0u) |
             (normalBytes > 0 ? unsigned(LineArrays::NORMALS) : 0u);
    runs = arrays.runs();
    return true;
}

void BufferedArrays::draw(const cc_glglue* glue) const
{
    // Nothing was filled, or nothing was recorded to draw.
    if ((buffer == 0 && !inMemory) || runs.empty())
        return;
    // Offsets into the buffer, or the held arrays' memory with no buffer bound.
    GLint previous = 0;
    const bool bufferObjects = supported(glue);
    if (bufferObjects) {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
        // With buffer objects but an in-memory copy, 0 is bound so the pointers below are read as
        // memory addresses.
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, inMemory ? 0 : buffer);
    }
    // With a buffer bound, GL reads array pointers as byte offsets into it.
    auto at = [](std::intptr_t offset) { return reinterpret_cast<const void*>(offset); };
    const void* positions = inMemory ? held.positions().data() : at(0);
    const void* colors = inMemory ? static_cast<const void*>(held.colors().data()) : at(colorOffset);
    const void* normals = inMemory ? static_cast<const void*>(held.normals().data()) : at(normalOffset);

    // Saves the client array state that is changed below and restored by glPopClientAttrib.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    if (values & LineArrays::COLORS) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colors);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (values & LineArrays::NORMALS) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (cc_glglue_has_multitexture(glue))
        cc_glglue_glClientActiveTexture(glue, GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    // Multidraw issues one call per run; otherwise each first/count pair gets its own
    // glDrawArrays.
    const bool multidraw = cc_glglue_has_multidraw_vertex_arrays(glue);
    for (const LineArrays::Run& run : runs) {
        if (multidraw) {
            cc_glglue_glMultiDrawArrays(glue, GLenum(run.primitive), run.first.data(), run.count.data(),
                                        GLsizei(run.first.size()));
        } else {
            for (std::size_t i = 0; i < run.first.size(); ++i)
                glDrawArrays(GLenum(run.primitive), run.first[i], run.count[i]);
        }
    }

    glPopClientAttrib();
    if (bufferObjects)
        cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, GLuint(previous));
}

void BufferedArrays::release(const cc_glglue* glue)
{
    if (buffer != 0)
        cc_glglue_glDeleteBuffers(glue, 1, &buffer);
    buffer = 0;
    held = LineArrays();
    inMemory = false;
    values = 0;
    runs.clear();
}
