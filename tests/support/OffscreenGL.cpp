/*
 * Creates direct GLX contexts on unmapped X windows over one process-wide display connection, and
 * serves them two ways: through four callbacks handed to Coin's offscreen glue, and through
 * GLSurface. createHidden builds the colormap, window and context. makeHiddenCurrent saves
 * whichever context was current before switching, so restoreHidden must follow it on the same
 * handle to put that context back. destroyHidden releases everything, and context creation and
 * switching run with floating-point traps masked.
 */
#include "OffscreenGL.h"

#include "FloatingPointTraps.h"

#include <Inventor/C/glue/gl.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Opens the connection on the first call and keeps it for the whole process; when DISPLAY is unset
// or empty no connection is attempted, and every later call returns the same pointer or null.
Display* sharedDisplay()
{
    static Display* display = [] {
        const char* name = std::getenv("DISPLAY");
        return (name && *name) ? XOpenDisplay(nullptr) : nullptr;
    }();
    return display;
}

// Asks the default screen for a double-buffered RGBA visual with 8 bits per colour channel, a
// 24-bit depth buffer and an 8-bit stencil buffer; null when the server offers none, and
// createHidden then fails.
XVisualInfo* chooseVisual(Display* dpy)
{
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                        GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
    return glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
}

// A direct context on an unmapped window.  Coin reads a flag inside the handle it gets back, so the
// handle starts with zeroed padding.
struct HiddenContext {
    unsigned char zeroed[128];
    Display* dpy;
    Window window;
    Colormap colormap;
    GLXContext context;
    GLXContext previousContext;
    GLXDrawable previousDrawable;
    Display* previousDisplay;
};

HiddenContext* createHidden(unsigned int width, unsigned int height)
{
    Display* dpy = sharedDisplay();
    if (!dpy)
        return nullptr;
    XVisualInfo* vi = chooseVisual(dpy);
    if (!vi)
        return nullptr;
    // calloc rather than new, so every byte, the leading padding included, starts at zero; the
    // handle is released with free, both in destroyHidden and on the failure path below.
    HiddenContext* c = static_cast<HiddenContext*>(std::calloc(1, sizeof(HiddenContext)));
    c->dpy = dpy;
    Window rootWindow = RootWindow(dpy, vi->screen);
    c->colormap = XCreateColormap(dpy, rootWindow, vi->visual, AllocNone);
    XSetWindowAttributes swa;
    std::memset(&swa, 0, sizeof(swa));
    swa.colormap = c->colormap;
    swa.border_pixel = 0;
    // A zero width or height becomes 1, since an X window needs a positive size; the window is
    // never mapped.
    c->window = XCreateWindow(dpy, rootWindow, 0, 0, width ? width : 1, height ? height : 1, 0,
                              vi->depth, InputOutput, vi->visual, CWColormap | CWBorderPixel, &swa);
    {
        // The GL driver compiles its own code here and computes with infinities on purpose.
        FloatingPointTrapsMasked driver;
        // The last argument asks for direct rendering, and no share list is given, so this context
        // shares no display lists with any other.
        c->context = glXCreateContext(dpy, vi, nullptr, True);
    }
    XFree(vi);
    // Without a context the window and colormap are undone and null is returned, just as when
    // there is no display or visual.
    if (!c->context) {
        XDestroyWindow(dpy, c->window);
        XFreeColormap(dpy, c->colormap);
        std::free(c);
        return nullptr;
    }
    return c;
}

bool makeHiddenCurrent(HiddenContext* c)
{
    // Saves this thread's current context so restoreHidden can return to it; calling this twice
    // without a restore in between saves the hidden context itself the second time.
    c->previousContext = glXGetCurrentContext();
    c->previousDrawable = glXGetCurrentDrawable();
    c->previousDisplay = glXGetCurrentDisplay();
    FloatingPointTrapsMasked driver;
    return glXMakeCurrent(c->dpy, c->window, c->context);
}

void restoreHidden(HiddenContext* c)
{
    // With nothing saved, this releases the current context rather than leaving the hidden one
    // current.
    if (c->previousContext && c->previousDisplay)
        glXMakeCurrent(c->previousDisplay, c->previousDrawable, c->previousContext);
    else
        glXMakeCurrent(c->dpy, None, nullptr);
}

void destroyHidden(HiddenContext* c)
{
    if (!c)
        return;
    // Unbinds first when this context is current, so the thread is not left holding a destroyed
    // context.
    if (glXGetCurrentContext() == c->context)
        glXMakeCurrent(c->dpy, None, nullptr);
    glXDestroyContext(c->dpy, c->context);
    XDestroyWindow(c->dpy, c->window);
    XFreeColormap(c->dpy, c->colormap);
    // Waits until the server has handled the destroy requests before the handle's memory is freed.
    XSync(c->dpy, False);
    std::free(c);
}

// Adapters from Coin's opaque handle to HiddenContext; coinCreate yields null when no display,
// visual or context is available.
cc_glglue_offscreen_data coinCreate(unsigned int width, unsigned int height)
{
    return createHidden(width, height);
}
SbBool coinMakeCurrent(cc_glglue_offscreen_data data)
{
    return makeHiddenCurrent(static_cast<HiddenContext*>(data)) ? TRUE : FALSE;
}
void coinReinstate(cc_glglue_offscreen_data data)
{
    restoreHidden(static_cast<HiddenContext*>(data));
}
void coinDestruct(cc_glglue_offscreen_data data)
{
    destroyHidden(static_cast<HiddenContext*>(data));
}

} // namespace

bool haveDisplay()
{
    return sharedDisplay() != nullptr;
}

bool installCoinOffscreenContexts()
{
    // Static because Coin keeps the table's address; call_once installs it at most once even
    // across threads, while the display check runs on every call.
    static cc_glglue_offscreen_cb_functions functions = {coinCreate, coinMakeCurrent, coinReinstate,
                                                         coinDestruct};
    static std::once_flag once;
    if (!haveDisplay())
        return false;
    std::call_once(once, [] { cc_glglue_context_set_offscreen_cb_functions(&functions); });
    return true;
}

struct GLSurface::Impl {
    HiddenContext* context = nullptr;
};

// A failed creation leaves impl->context null, so valid() reports false and makeCurrent and
// restore do nothing.
GLSurface::GLSurface(int width, int height) : impl(new Impl), w(width), h(height)
{
    impl->context = createHidden(static_cast<unsigned>(width), static_cast<unsigned>(height));
}

GLSurface::~GLSurface()
{
    destroyHidden(impl->context);
}

bool GLSurface::valid() const
{
    return impl->context != nullptr;
}

bool GLSurface::makeCurrent()
{
    return impl->context && makeHiddenCurrent(impl->context);
}

void GLSurface::restore()
{
    if (impl->context)
        restoreHidden(impl->context);
}
