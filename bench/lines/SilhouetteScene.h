#pragma once
// The scenes of the line benchmarks: UV sphere meshes of one-triangle strips (the visibility
// frame), meshes built from long strips as model files bring them (a torus and a sphere), the
// flat-array scan that the silhouette searches are measured against, an orbiting camera, and a
// camera, the mesh publisher and the silhouette node (optionally over the drawn model), drawn
// offscreen.
#include "OffscreenGL.h"
#include "StripModel.h"

#include "base/wingededge/SbWingedEdge.h"
#include "lines/FrontFaceClusters.h"
#include "lines/GaussArcMap.h"
#include "lines/SilhouetteObjectArrays.h"
#include "lines/SoGenerateSilhouette.h"
#include "mesh/SoWingedEdgeElement.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

// A UV sphere of about `faces` triangles, one strip per triangle.
struct SphereMesh {
    std::vector<SbVec3f> points;
    std::vector<int32_t> triangles; // three indices each
    SbWingedEdge mesh;

    explicit SphereMesh(int faces)
    {
        // faces = 2 * segments * (rings - 1) with segments = 2 * rings.
        const int rings = std::max(3, int(std::lround(std::sqrt(faces / 4.0))) + 1);
        const int segments = 2 * (rings - 1);
        for (int j = 1; j < rings; ++j)
            for (int i = 0; i < segments; ++i) {
                const float theta = float(M_PI) * j / rings, phi = 2 * float(M_PI) * i / segments;
                points.emplace_back(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                    std::cos(theta));
            }
        const int north = int(points.size());
        points.emplace_back(0, 0, 1);
        const int south = int(points.size());
        points.emplace_back(0, 0, -1);
        auto at = [&](int j, int i) { return (j - 1) * segments + (i % segments); };
        auto tri = [&](int a, int b, int c) { triangles.insert(triangles.end(), {a, b, c}); };
        for (int i = 0; i < segments; ++i)
            tri(north, at(1, i), at(1, i + 1));
        for (int j = 1; j < rings - 1; ++j)
            for (int i = 0; i < segments; ++i) {
                tri(at(j, i), at(j + 1, i), at(j + 1, i + 1));
                tri(at(j, i), at(j + 1, i + 1), at(j, i + 1));
            }
        for (int i = 0; i < segments; ++i)
            tri(south, at(rings - 1, i + 1), at(rings - 1, i));
        std::vector<int32_t> lengths(triangles.size() / 3, 3);
        mesh.buildFromTriangleStrips(0, points, {}, {SbVec3f(0, 0, 0)}, triangles, lengths);
        mesh.copyCurrent = 1;
    }
};

inline SphereMesh& sphere(int faces)
{
    static std::map<int, std::unique_ptr<SphereMesh>> meshes;
    std::unique_ptr<SphereMesh>& m = meshes[faces];
    if (!m)
        m.reset(new SphereMesh(faces));
    return *m;
}

// A mesh built from long strips: a torus (R 2, r 0.5) or a unit sphere of about `faces`
// triangles, with the distance from its centre at which the benchmarks' camera orbits.
struct StripMesh {
    SbWingedEdge mesh;
    float orbitRadius;

    StripMesh(bool torus, int faces)
    {
        // torus: 2 around along, along = 2 around; sphere: 2 segments (rings - 1), segments = 2 rings.
        if (torus) {
            const int around = std::max(3, int(std::lround(std::sqrt(faces / 4.0))));
            StripModel::torus(around, 2 * around).buildInto(mesh);
            orbitRadius = 7.0f;
        } else {
            const int rings = std::max(3, int(std::lround(std::sqrt(faces / 4.0))) + 1);
            StripModel::sphere(2 * rings, rings).buildInto(mesh);
            orbitRadius = 3.5f;
        }
        mesh.copyCurrent = 1;
    }
};

inline StripMesh& stripMesh(bool torus, int faces)
{
    static std::map<std::pair<bool, int>, std::unique_ptr<StripMesh>> meshes;
    std::unique_ptr<StripMesh>& m = meshes[{torus, faces}];
    if (!m)
        m.reset(new StripMesh(torus, faces));
    return *m;
}

// The camera position of frame `frame` on a tilted orbit around the origin, one degree a frame.
inline SbVec3f orbitEye(int frame, float radius)
{
    const double a = frame * M_PI / 180.0;
    const SbVec3f u(0.8f, 0.36f, 0.48f), w(-0.6f, 0.48f, 0.64f); // orthonormal
    return (u * float(std::cos(a)) + w * float(std::sin(a))) * radius;
}

// The brute-force peer of the searches: the best plain loops over flat arrays (the same face
// planes and normals, the interior edges' face pairs), every face and interior edge each frame.
class FlatScan {
public:
    explicit FlatScan(const SilhouetteObjectArrays& arrays)
    {
        HugeVector<SbVec3f> corners;
        arrays.planes(planes, corners);
        normals = arrays.normals();
        for (size_t e = 0; e < arrays.pairs.size(); ++e)
            if (arrays.pairs[e].a >= 0 && arrays.pairs[e].b >= 0) {
                pairs.push_back(arrays.pairs[e]);
                numbers.push_back(std::int32_t(e));
            }
        side.resize(planes.size());
    }

    void perspective(const SbVec3f& eye, std::vector<std::int32_t>& edges)
    {
        edges.clear();
        for (size_t f = 0; f < planes.size(); ++f)
            side[f] = FrontFaceClusters::facesEye(planes[f], eye) ? 1 : 0;
        for (size_t k = 0; k < pairs.size(); ++k)
            if (side[pairs[k].a] != side[pairs[k].b])
                edges.push_back(numbers[k]);
    }

    void orthographic(const SbVec3f& d, std::vector<std::int32_t>& edges)
    {
        edges.clear();
        for (size_t f = 0; f < normals.size(); ++f) {
            const float s = normals[f].dot(d);
            side[f] = std::int8_t((s > 0.0f) - (s < 0.0f));
        }
        for (size_t k = 0; k < pairs.size(); ++k)
            if (side[pairs[k].a] * side[pairs[k].b] <= 0)
                edges.push_back(numbers[k]);
    }

    size_t bytes(bool perspective) const
    {
        return (perspective ? planes.size() * sizeof(FrontFaceClusters::Plane)
                            : normals.size() * sizeof(SbVec3f)) +
               side.size() + pairs.size() * (sizeof(FacePair) + sizeof(std::int32_t));
    }

private:
    // The same storage as the searches'.
    HugeVector<FrontFaceClusters::Plane> planes;
    HugeVector<SbVec3f> normals;
    HugeVector<FacePair> pairs;
    HugeVector<std::int32_t> numbers;
    HugeVector<std::int8_t> side;
};

inline void publish(void* mesh, SoAction* action)
{
    if (action->isOfType(SoGLRenderAction::getClassTypeId()))
        SoWingedEdgeElement::set(action->getState(), action->getCurPathTail(),
                                 static_cast<SbWingedEdge*>(mesh));
}

const SbVec3f viewDirection(-0.48f, -0.6f, -0.64f);

// A scene of a camera, the mesh publisher and the silhouette node, drawn offscreen.
class ExtractionScene {
public:
    ExtractionScene(SbWingedEdge& mesh, bool orthographic, int width, int height,
                    const SphereMesh* drawModel = nullptr)
        : surface(width, height), viewport(short(width), short(height))
    {
        root = new SoSeparator;
        root->ref();
        if (orthographic) {
            SoOrthographicCamera* c = new SoOrthographicCamera;
            c->height = 2.4f;
            camera = c;
        } else {
            camera = new SoPerspectiveCamera;
        }
        look(-3.5f * viewDirection);
        camera->nearDistance = 0.5f;
        camera->farDistance = 20.0f;
        root->addChild(camera);
        if (drawModel) {
            root->addChild(new SoDirectionalLight);
            SoCoordinate3* coords = new SoCoordinate3;
            coords->point.setValues(0, int(drawModel->points.size()), drawModel->points.data());
            SoIndexedFaceSet* faces = new SoIndexedFaceSet;
            std::vector<int32_t> index;
            for (size_t i = 0; i < drawModel->triangles.size(); i += 3)
                index.insert(index.end(), {drawModel->triangles[i], drawModel->triangles[i + 1],
                                           drawModel->triangles[i + 2], -1});
            faces->coordIndex.setValues(0, int(index.size()), index.data());
            SoSeparator* shape = new SoSeparator;
            shape->addChild(coords);
            shape->addChild(faces);
            root->addChild(shape);
        }
        SoCallback* publisher = new SoCallback;
        publisher->setCallback(publish, &mesh);
        root->addChild(publisher);
        node = new SoGenerateSilhouette;
        root->addChild(node);
    }
    ~ExtractionScene() { root->unref(); }

    // The camera at `eye`, looking at the origin.
    void look(const SbVec3f& eye)
    {
        SbVec3f d = -eye;
        d.normalize();
        camera->position = eye;
        camera->orientation = SbRotation(SbVec3f(0, 0, -1), d);
    }

    bool frame()
    {
        if (!surface.makeCurrent())
            return false;
        static const uint32_t context = SoGLCacheContextElement::getUniqueCacheContext();
        SoGLRenderAction action(viewport);
        action.setCacheContext(context);
        glViewport(0, 0, viewport.getWindowSize()[0], viewport.getWindowSize()[1]);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action.apply(root);
        glFinish();
        surface.restore();
        return true;
    }

    GLSurface surface;
    SbViewportRegion viewport;
    SoSeparator* root;
    SoCamera* camera;
    SoGenerateSilhouette* node;
};
