#include "render/SbOutlineTessellator.h"

#include "base/support/Warning.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLLazyElement.h>
#include <Inventor/elements/SoOverrideElement.h>
#include <Inventor/elements/SoShapeStyleElement.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/VRMLnodes/SoVRMLGroup.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// The first feedback pass has room for this many floats.
const std::int32_t firstFeedbackSize = 5000;

// The GLU callbacks: the polygon data is the tessellator object itself.
SbOutlineTessellator* self(void* polygonData)
{
    return static_cast<SbOutlineTessellator*>(polygonData);
}

void GLAPIENTRY beginCallback(GLenum type, void* polygonData)
{
    self(polygonData)->beginContour(type);
}

void GLAPIENTRY vertexCallback(void* vertexData, void* polygonData)
{
    self(polygonData)->emitVertex(vertexData);
}

void GLAPIENTRY endCallback(void* polygonData)
{
    self(polygonData)->endContour();
}

void GLAPIENTRY combineCallback(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4],
                                void** outData, void* polygonData)
{
    self(polygonData)->combine(coords, outData);
}

void GLAPIENTRY errorCallback(GLenum errorCode, void* polygonData)
{
    self(polygonData)->reportError(errorCode);
}

// While one lives, separators neither build nor call render caches: a display list compiled in
// feedback mode crashes Mesa's software renderer, and a pass that replays caches gains nothing.
class RenderCachesOff {
public:
    RenderCachesOff()
        : separators(SoSeparator::getNumRenderCaches()),
          groups(SoVRMLGroup::getNumRenderCaches()), shapes(SoVRMLShape::getNumRenderCaches())
    {
        SoSeparator::setNumRenderCaches(0);
        SoVRMLGroup::setNumRenderCaches(0);
        SoVRMLShape::setNumRenderCaches(0);
    }
    ~RenderCachesOff()
    {
        SoSeparator::setNumRenderCaches(separators);
        SoVRMLGroup::setNumRenderCaches(groups);
        SoVRMLShape::setNumRenderCaches(shapes);
    }
    RenderCachesOff(const RenderCachesOff&) = delete;
    RenderCachesOff& operator=(const RenderCachesOff&) = delete;

private:
    int separators, groups, shapes;
};

// Twice the signed area of a polygon of n window vertices (x, y, z each), positive when
// counter-clockwise.
double signedArea(const GLfloat* vertices, GLint n)
{
    double area = 0.0;
    for (GLint k = 0; k < n; ++k) {
        const GLfloat* a = vertices + 3 * k;
        const GLfloat* b = vertices + 3 * ((k + 1) % n);
        area += double(a[0]) * b[1] - double(b[0]) * a[1];
    }
    return area;
}

// The directed edges of polygons, less every pair that two polygons run opposite ways (as
// neighbours in a mesh do along the edge they share).  Such a pair changes the winding number
// nowhere, so the loops the remaining edges form bound the same region under any winding rule,
// with far fewer edges: for a closed mesh, about its silhouette.  Vertices are told apart by
// their three coordinates, bit for bit.
class SharedEdgeCancellation {
public:
    // The edge from vertex a to vertex b (three floats each, kept as vertex data).
    void add(const GLfloat* a, const GLfloat* b)
    {
        const std::uint32_t from = vertexId(a), to = vertexId(b);
        if (from == to)
            return;
        const auto opposite = edges.find(edgeKey(to, from));
        if (opposite != edges.end()) {
            if (--opposite->second == 0)
                edges.erase(opposite);
        } else {
            ++edges[edgeKey(from, to)];
        }
    }

    // Hands every loop of the remaining edges to the tessellator as one contour.
    void contours(GLUtesselator* tess)
    {
        // Out-going edges per vertex, as many times as they remain.
        std::vector<std::vector<std::uint32_t>> out(vertices.size());
        for (const auto& edge : edges)
            for (std::int32_t k = 0; k < edge.second; ++k)
                out[edge.first >> 32].push_back(std::uint32_t(edge.first));
        // Every vertex has as many edges in as out, so a walk from a vertex can only end where
        // it started.
        for (std::uint32_t start = 0; start < out.size(); ++start)
            while (!out[start].empty()) {
                gluTessBeginContour(tess);
                std::uint32_t at = start;
                do {
                    const GLfloat* vertex = vertices[at];
                    GLdouble coords[3] = {vertex[0], vertex[1], vertex[2]};
                    gluTessVertex(tess, coords, const_cast<GLfloat*>(vertex));
                    const std::uint32_t next = out[at].back();
                    out[at].pop_back();
                    at = next;
                } while (at != start && !out[at].empty());
                gluTessEndContour(tess);
            }
    }

private:
    struct Key {
        std::uint32_t bits[3];
        bool operator==(const Key& o) const
        {
            return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            std::uint64_t h = k.bits[0];
            h = h * 0x9E3779B97F4A7C15ull ^ k.bits[1];
            h = h * 0x9E3779B97F4A7C15ull ^ k.bits[2];
            return std::size_t(h ^ (h >> 29));
        }
    };

    std::uint32_t vertexId(const GLfloat* v)
    {
        Key key;
        std::memcpy(key.bits, v, sizeof key.bits);
        const auto found = ids.emplace(key, std::uint32_t(vertices.size()));
        if (found.second)
            vertices.push_back(v);
        return found.first->second;
    }
    static std::uint64_t edgeKey(std::uint32_t from, std::uint32_t to)
    {
        return std::uint64_t(from) << 32 | to;
    }

    std::unordered_map<Key, std::uint32_t, KeyHash> ids;
    std::vector<const GLfloat*> vertices;
    std::unordered_map<std::uint64_t, std::int32_t> edges;
};

template <class Callback>
_GLUfuncptr glu(Callback callback)
{
    return reinterpret_cast<_GLUfuncptr>(callback);
}

} // namespace

SbOutlineTessellator::SbOutlineTessellator() : tess(gluNewTess())
{
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_TRUE);
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The vertices are window positions with their depth in z: merge them in the window plane,
    // not in a plane GLU would fit through them.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, glu(&beginCallback));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, glu(&vertexCallback));
    gluTessCallback(tess, GLU_TESS_END_DATA, glu(&endCallback));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, glu(&combineCallback));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, glu(&errorCallback));
}

SbOutlineTessellator::~SbOutlineTessellator()
{
    gluDeleteTess(tess);
    freeOverflow();
}

void SbOutlineTessellator::beginContour(GLenum) {}

void SbOutlineTessellator::emitVertex(void*) {}

void SbOutlineTessellator::endContour() {}

void SbOutlineTessellator::reportError(GLenum) {}

void SbOutlineTessellator::freeOverflow()
{
    // One at a time: a long list must not unwind recursively.
    while (overflow)
        overflow = std::move(overflow->next);
}

std::int64_t SbOutlineTessellator::grownFeedbackSize(std::int64_t size)
{
    const std::int64_t next = size + size / 2;
    return next > std::numeric_limits<GLsizei>::max() ? 0 : next;
}

void SbOutlineTessellator::renderFeedback(SoChildList* children, SoGLRenderAction* action)
{
    SoState* state = action->getState();
    const char* where = "SbOutlineTessellator::renderFeedback";
    std::int64_t size = std::max(firstFeedbackSize, feedbackCapacity);
    feedbackCount = 0;

    // Unlit, no depth test, back faces culled.
    glPushAttrib(GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    for (;;) {
        // Grow the buffer to size.
        if (feedbackCapacity < size) {
            std::unique_ptr<GLfloat[]> grown(new (std::nothrow) GLfloat[size]);
            if (!grown) {
                warn(where, "no memory for a feedback buffer of %lld floats; no outline",
                     static_cast<long long>(size));
                break;
            }
            feedback = std::move(grown);
            feedbackCapacity = static_cast<std::int32_t>(size);
        }

        // One pass of the children in feedback mode.  Screen-door transparency draws
        // transparent shapes at once instead of delaying them to the end of the frame (where
        // they would be drawn a second time and be missing from the feedback).
        glFeedbackBuffer(feedbackCapacity, GL_3D, feedback.get());
        glRenderMode(GL_FEEDBACK);
        RenderCachesOff uncached;
        state->push();
        SoShapeStyleElement::setTransparencyType(state, SoGLRenderAction::SCREEN_DOOR);
        SoLazyElement::setTransparencyType(state, SoGLRenderAction::SCREEN_DOOR);
        SoOverrideElement::setTransparencyTypeOverride(state, action->getCurPathTail(), TRUE);
        children->traverse(action);
        state->pop();
        const GLint written = glRenderMode(GL_RENDER);
        if (written >= 0 && written < size) {
            feedbackCount = written;
            break;
        }

        // Overflow (or a buffer filled to the last value): half as large again.
        const std::int64_t next = grownFeedbackSize(size);
        if (next == 0) {
            warn(where, "the feedback needs more than %lld floats; no outline",
                 static_cast<long long>(size));
            break;
        }
        size = next;
    }

    glPopAttrib();
    // The pass sent material, culling and transparency through Coin's lazy element, which the
    // attribute pop has just undone behind its back: let it send everything anew.
    SoGLLazyElement::getInstance(state)->reset(state, SoLazyElement::ALL_MASK);
}

void SbOutlineTessellator::tessellate()
{
    glPushAttrib(GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);

    // Size the combine pool by what the last tessellation needed.
    if (poolUsed > poolCapacity) {
        freeOverflow();
        vertexPool.reset(new Triple[poolUsed]);
        poolCapacity = poolUsed;
    }
    poolUsed = 0;

    // Collect the edges of the feedback polygons.
    SharedEdgeCancellation edges;
    const GLfloat* values = feedback.get();
    const std::int32_t count = feedbackCount;
    std::int32_t at = 0;
    bool walking = true;
    while (walking && at < count) {
        const GLint token = static_cast<GLint>(values[at++]);
        switch (token) {
        case GL_POLYGON_TOKEN: {
            if (at >= count) {
                walking = false;
                break;
            }
            const GLint n = static_cast<GLint>(values[at++]);
            if (n < 0 || std::int64_t(n) * 3 > std::int64_t(count - at)) {
                walking = false;
                break;
            }
            // Counter-clockwise in the window, whichever way the polygon faced: with culling
            // left to the shapes, front and back faces (winding +1 and -1) would cancel.
            const GLfloat* polygon = values + at;
            const bool reversed = signedArea(polygon, n) < 0.0;
            for (GLint k = 0; k < n; ++k) {
                const GLfloat* a = polygon + 3 * k;
                const GLfloat* b = polygon + 3 * ((k + 1) % n);
                if (reversed)
                    edges.add(b, a);
                else
                    edges.add(a, b);
            }
            at += 3 * n;
            break;
        }
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            at += 6;
            break;
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            at += 3;
            break;
        case GL_PASS_THROUGH_TOKEN:
            at += 1;
            break;
        default: // not a token: the buffer is not what a feedback pass writes
            walking = false;
            break;
        }
    }

    // Merge what is left of them; the callbacks run in gluTessEndPolygon.
    gluTessBeginPolygon(tess, this);
    edges.contours(tess);
    gluTessEndPolygon(tess);
    freeOverflow();
    glPopAttrib();
}

void SbOutlineTessellator::combine(const GLdouble coords[3], void** outData)
{
    Triple* vertex;
    if (poolUsed < poolCapacity) {
        vertex = &vertexPool[poolUsed];
    } else {
        std::unique_ptr<OverflowTriple> single(new OverflowTriple);
        single->next = std::move(overflow);
        overflow = std::move(single);
        vertex = &overflow->vertex;
    }
    for (int i = 0; i < 3; ++i)
        vertex->xyz[i] = static_cast<GLfloat>(coords[i]);
    *outData = vertex->xyz;
    ++poolUsed;
}
