#pragma once
// Offscreen OpenGL for tests under Xvfb: direct GLX contexts on hidden, never-mapped windows.
//
// installCoinOffscreenContexts() hands such contexts to Coin's offscreen renderer (its own GLX
// contexts fail under Xvfb).  GLSurface is a context of our own with a drawable of a given size,
// for rendering with a plain SoGLRenderAction and reading colour and depth back.

#include <memory>

// Installs the context hook once; false when there is no X display.
bool installCoinOffscreenContexts();

// True when an X display can be opened.
bool haveDisplay();

class GLSurface {
public:
    GLSurface(int width, int height);
    ~GLSurface();
    GLSurface(const GLSurface&) = delete;
    GLSurface& operator=(const GLSurface&) = delete;

    bool valid() const;
    // Makes the surface's context current (saving the previous one); restore() reinstates it.
    bool makeCurrent();
    void restore();
    int width() const { return w; }
    int height() const { return h; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    int w, h;
};
