#pragma once
// Renders a scene offscreen at a given size and returns what a viewer would show: RGB colour and
// window depth per pixel, rows bottom-up as OpenGL reads them.
#include <Inventor/SbColor.h>

#include <Inventor/SbLinear.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GLSurface;
class SoCamera;
class SoNode;
class SoSeparator;

struct RenderResult {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // 3 bytes per pixel
    std::vector<float> depth;      // 0 near .. 1 far, 1 where nothing was drawn

    // Pixel (x, y) with y counted from the bottom row.
    SbColor color(int x, int y) const;
    std::uint8_t channel(int x, int y, int c) const { return rgb[(y * width + x) * 3 + c]; }
    float depthAt(int x, int y) const { return depth[y * width + x]; }
    // Number of pixels whose colour differs from the given one by more than tolerance (0..1).
    int countDiffering(const SbColor& from, float tolerance = 0.1f) const;
    bool writePpm(const std::string& path) const;
};

// Reads an Inventor scene from text; returns a referenced separator, or null with a test failure.
SoSeparator* readScene(const std::string& text);

// Renders root with a plain GL render action in a context of our own: depth test on, colour and
// depth cleared.  When camera is null and the scene holds none, a perspective camera is put in
// front that views the whole scene.  The render is repeated `frames` times (to exercise caching).
// Each call has a GL context and a Coin cache context of its own.
RenderResult renderScene(SoNode* root, int width, int height, SoCamera* camera = nullptr,
                         const SbColor& background = SbColor(0, 0, 0), int frames = 1);
RenderResult renderSceneText(const std::string& text, int width, int height,
                             SoCamera* camera = nullptr,
                             const SbColor& background = SbColor(0, 0, 0), int frames = 1);

// A view that keeps one GL context and one Coin cache context for its whole life, so that display
// lists and render caches survive from one frame to the next; Coin is told when the context goes,
// as a viewer tells it, so nodes free what they keep for the context.
// The scene brings its own camera.
class RenderView {
public:
    RenderView(int width, int height, const SbColor& background = SbColor(0, 0, 0));
    ~RenderView();
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;

    bool valid() const;
    int width() const { return w; }
    int height() const { return h; }
    // Clears colour and depth and renders root, `frames` times; the last frame is read back.
    RenderResult render(SoNode* root, int frames = 1);

    // What one frame sends down the pipeline in GL feedback mode (window coordinates with depth).
    struct Feedback {
        std::vector<std::vector<SbVec3f>> polygons;
        std::vector<std::pair<SbVec3f, SbVec3f>> lines;
        std::vector<SbVec3f> points;
        bool overflow = false;
    };
    Feedback feedback(SoNode* root, int capacity = 1 << 22);

private:
    void apply(SoNode* root);
    std::unique_ptr<GLSurface> surface;
    int w, h;
    SbColor background;
    std::uint32_t cacheContext;
};
