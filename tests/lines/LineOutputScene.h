#pragma once
// The line output's test scene: a line set in front of an orthographic camera that maps one unit
// to one pixel, followed by an output node, rendered through an outer separator so a missing
// cache invalidation shows; and the writes of its text and PDF files.
#include "LineSetSource.h"
#include "RenderHarness.h"
#include "TestFiles.h"

#include "lines/SoLineOutput.h"

#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <initializer_list>
#include <string>
#include <vector>

struct OutputScene {
    explicit OutputScene(int width = 200, int height = 100) : width(width), height(height)
    {
        camera = new SoOrthographicCamera;
        camera->ref();
        camera->position.setValue(0, 0, 10);
        camera->height = float(height);
        camera->nearDistance = 1;
        camera->farDistance = 20;
        root = new SoSeparator;
        root->ref();
        root->addChild(newLineSetSource(&source));
        output = new SoLineOutput;
        root->addChild(output);
    }
    ~OutputScene()
    {
        root->unref();
        camera->unref();
    }
    OutputScene(const OutputScene&) = delete;
    OutputScene& operator=(const OutputScene&) = delete;

    void render(int frames = 1)
    {
        renderScene(root, width, height, camera, SbColor(0, 0, 0), frames);
    }
    // One polyline through the points.
    void polyline(const std::vector<SbVec3f>& points)
    {
        for (const SbVec3f& p : points) {
            source.indices.push_back(int32_t(source.coords.size()));
            source.coords.push_back(p);
        }
        source.indices.push_back(-1);
    }

    int width, height;
    LineSetSnapshot source;
    SoOrthographicCamera* camera;
    SoSeparator* root;
    SoLineOutput* output;
};

// An L whose window extent is twice as wide as high: 160 x 80 pixels.
inline void drawL(OutputScene& scene)
{
    scene.polyline({SbVec3f(-80, -40, 0), SbVec3f(80, -40, 0), SbVec3f(80, 40, 0)});
}

// The text file of the L.
const char* const lText = "0.0546667 0.0546667\n8.14533 0.0546667\n8.14533 4.1\n\n";

// Requests a text file (a PDF) at a fresh path, renders once and returns the file's text (path).
inline std::string writeText(OutputScene& scene)
{
    const std::string path = outputPath("txt");
    scene.output->filename = path.c_str();
    scene.output->requestTextOutput();
    scene.render();
    return readFile(path);
}

inline std::string writePdf(OutputScene& scene, bool compress = false)
{
    const std::string path = outputPath("pdf");
    scene.output->filename = path.c_str();
    scene.output->compression = compress;
    scene.output->requestPdfOutput();
    scene.render();
    return path;
}
