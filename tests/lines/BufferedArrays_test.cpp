// Buffered arrays: what they draw from a buffer object, or from their own memory, is what
// immediate mode draws from the same calls, pixel for pixel; a new fill replaces the old one.
#include "lines/BufferedArrays.h"

#include "OffscreenGL.h"

#include <Inventor/C/glue/gl.h>
#include <Inventor/elements/SoGLCacheContextElement.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Side in pixels of the square offscreen surface and viewport, so each picture holds 64 * 64 =
// 4096 pixels of three bytes.
const int size = 64;

// A strip, a fan and separate triangles over the square [-1, 1]^2, each vertex with its own
// colour and normal, or with the current ones where the arrays do not carry them.
LineArrays shapes(unsigned values)
{
    LineArrays a;
    // drawImmediately reads values() to decide whether to send colours and normals, so the flags
    // set here choose which attributes a case exercises.
    a.clear(values);
    auto corner = [&](float x, float y) {
        a.color(SbVec4f(0.5f + 0.5f * x, 0.5f + 0.5f * y, 0.3f, 1.0f));
        SbVec3f n(x, y, 1.5f);
        n.normalize();
        a.normal(n);
        // Depth runs from -0.09 to 0.09, inside the orthographic near and far planes at -1 and 1,
        // so nothing is clipped while the depth test still sees varying depth.
        a.vertex(SbVec3f(x, y, 0.1f * x));
    };
    a.begin(GL_TRIANGLE_STRIP);
    // x steps from -0.9 to 0.6 while y alternates between -0.2 and -0.9, e.g. (-0.9, -0.2), (-0.6,
    // -0.9), (-0.3, -0.2), giving four triangles.
    for (int i = 0; i < 6; ++i)
        corner(-0.9f + 0.3f * float(i), (i % 2) ? -0.9f : -0.2f);
    a.end();
    a.begin(GL_TRIANGLE_FAN);
    corner(0.4f, 0.4f);
    // Six rim points at radius 0.5 around the centre, 0.9 radians apart, make five fan triangles
    // that stay inside the square.
    for (int i = 0; i < 6; ++i)
        corner(0.4f + 0.5f * std::cos(0.9f * float(i)), 0.4f + 0.5f * std::sin(0.9f * float(i)));
    a.end();
    a.begin(GL_TRIANGLES);
    corner(-0.9f, 0.1f);
    corner(-0.3f, 0.2f);
    corner(-0.6f, 0.9f);
    a.end();
    return a;
}

// The same calls in immediate mode.
void drawImmediately(const LineArrays& a)
{
    // Each first/count pair of a run becomes its own glBegin/glEnd, so two strips or fans of one
    // run are never joined.
    for (const LineArrays::Run& run : a.runs())
        for (std::size_t p = 0; p < run.first.size(); ++p) {
            glBegin(run.primitive);
            for (int i = run.first[p]; i < run.first[p] + run.count[p]; ++i) {
                if (a.values() & LineArrays::COLORS)
                    glColor4fv(a.colors()[i].getValue());
                if (a.values() & LineArrays::NORMALS)
                    glNormal3fv(a.normals()[i].getValue());
                glVertex3fv(a.positions()[i].getValue());
            }
            glEnd();
        }
}

// Draws with fresh state: lit when the arrays carry normals, the current colour grey.
std::vector<unsigned char> picture(const std::function<void()>& draw, bool lit)
{
    glViewport(0, 0, size, size);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    if (lit) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_COLOR_MATERIAL);
    }
    // These current values are what vertices without their own colour or normal pick up; with
    // GL_COLOR_MATERIAL on, the colour also feeds the lit material.
    glColor4f(0.6f, 0.6f, 0.6f, 1.0f);
    glNormal3f(0, 0, 1);
    draw();
    // Lighting goes off after the draw so that a later unlit picture does not inherit it.
    glDisable(GL_LIGHTING);
    glFinish();
    std::vector<unsigned char> rgb(size * size * 3);
    // Rows are read back without padding, matching the size * size * 3 bytes of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Counts pixels that differ from the black clear colour in any channel.
int lit(const std::vector<unsigned char>& rgb)
{
    int n = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        n += (rgb[i] | rgb[i + 1] | rgb[i + 2]) ? 1 : 0;
    return n;
}

class BufferedArraysRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface = std::make_unique<GLSurface>(size, size);
        if (!surface->valid() || !surface->makeCurrent())
            GTEST_SKIP() << "no GL surface";
        // The glue is looked up for a fresh cache context id once the surface is current.
        glue = cc_glglue_instance(int(SoGLCacheContextElement::getUniqueCacheContext()));
    }
    void TearDown() override
    {
        if (surface && surface->valid())
            surface->restore();
    }
    std::unique_ptr<GLSurface> surface;
    const cc_glglue* glue = nullptr;
};

} // namespace

TEST_F(BufferedArraysRender, DrawWhatImmediateModeDraws)
{
    ASSERT_TRUE(BufferedArrays::supported(glue));
    const struct {
        const char* name;
        unsigned values;
        bool memory;
    } cases[] = {
        {"positions", 0, false},
        {"colours", LineArrays::COLORS, false},
        {"normals, lit", LineArrays::NORMALS, false},
        {"colours and normals, lit", LineArrays::COLORS | LineArrays::NORMALS, false},
        {"colours and normals, lit, from memory", LineArrays::COLORS | LineArrays::NORMALS, true},
        {"positions from memory", 0, true},
    };
    for (const auto& c : cases) {
        const LineArrays arrays = shapes(c.values);
        // Lighting is on exactly when the arrays carry normals, for both the expected and the
        // drawn picture.
        const bool lighting = (c.values & LineArrays::NORMALS) != 0;
        const std::vector<unsigned char> expected = picture([&] { drawImmediately(arrays); }, lighting);
        BufferedArrays buffered;
        buffered.keepInMemory(c.memory);
        ASSERT_TRUE(buffered.fill(glue, arrays)) << c.name;
        // A buffer object name exists only when the data is not kept in memory.
        EXPECT_EQ(buffered.name() != 0, !c.memory) << c.name;
        const std::vector<unsigned char> drawn = picture([&] { buffered.draw(glue); }, lighting);
        EXPECT_EQ(drawn, expected) << c.name;
        // More than 819 of the 4096 pixels must be lit, so an empty picture cannot pass by
        // matching an empty expected one.
        EXPECT_GT(lit(drawn), size * size / 5) << c.name;
        buffered.release(glue);
        // After release the arrays draw nothing at all.
        EXPECT_EQ(lit(picture([&] { buffered.draw(glue); }, lighting)), 0) << c.name;
    }
}

TEST_F(BufferedArraysRender, AFillReplacesWhatWasHeldAndLeavesTheBindingsAlone)
{
    BufferedArrays buffered;
    EXPECT_EQ(lit(picture([&] { buffered.draw(glue); }, false)), 0); // nothing before a fill
    ASSERT_TRUE(buffered.fill(glue, shapes(LineArrays::COLORS)));
    LineArrays one;
    one.clear(0);
    one.begin(GL_TRIANGLES);
    one.vertex(SbVec3f(-1, -1, 0));
    one.vertex(SbVec3f(0, -1, 0));
    one.vertex(SbVec3f(-1, 0, 0));
    one.end();
    // The second fill must replace the coloured shapes held from the first, which the pixel
    // comparison below checks.
    ASSERT_TRUE(buffered.fill(glue, one));
    const std::vector<unsigned char> expected = picture([&] { drawImmediately(one); }, false);
    GLuint other = 0;
    // An unrelated buffer is bound before drawing, to check that draw leaves the GL_ARRAY_BUFFER
    // binding as it found it.
    cc_glglue_glGenBuffers(glue, 1, &other);
    cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, other);
    EXPECT_EQ(picture([&] { buffered.draw(glue); }, false), expected);
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), other);
    // Drawing must also leave the client vertex and colour arrays disabled.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    cc_glglue_glBindBuffer(glue, GL_ARRAY_BUFFER, 0);
    cc_glglue_glDeleteBuffers(glue, 1, &other);
    buffered.release(glue);
}
