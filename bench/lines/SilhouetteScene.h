#pragma once
// The scenes of the line benchmarks: UV sphere meshes of a given face count, and a camera, the
// mesh publisher and the silhouette node (optionally over the drawn model), drawn offscreen.
#include "OffscreenGL.h"

#include "base/wingededge/SbWingedEdge.h"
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

// A UV sphere of about `faces` triangles, built as the generator builds one strip set.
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
    ExtractionScene(SphereMesh& model, bool orthographic, int width, int height, bool drawModel)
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
        camera->position = -3.5f * viewDirection;
        camera->orientation = SbRotation(SbVec3f(0, 0, -1), viewDirection);
        camera->nearDistance = 0.5f;
        camera->farDistance = 10.0f;
        root->addChild(camera);
        if (drawModel) {
            root->addChild(new SoDirectionalLight);
            SoCoordinate3* coords = new SoCoordinate3;
            coords->point.setValues(0, int(model.points.size()), model.points.data());
            SoIndexedFaceSet* faces = new SoIndexedFaceSet;
            std::vector<int32_t> index;
            for (size_t i = 0; i < model.triangles.size(); i += 3)
                index.insert(index.end(), {model.triangles[i], model.triangles[i + 1],
                                           model.triangles[i + 2], -1});
            faces->coordIndex.setValues(0, int(index.size()), index.data());
            SoSeparator* shape = new SoSeparator;
            shape->addChild(coords);
            shape->addChild(faces);
            root->addChild(shape);
        }
        SoCallback* publisher = new SoCallback;
        publisher->setCallback(publish, &model.mesh);
        root->addChild(publisher);
        node = new SoGenerateSilhouette;
        root->addChild(node);
    }
    ~ExtractionScene() { root->unref(); }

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
