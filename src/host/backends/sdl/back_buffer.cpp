// The back buffer through GLX (X11) or EGL (Wayland and the rest), by libepoxy.
#include "host/backends/sdl/back_buffer.h"

#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include <vector>

namespace {
// What a copy of the back buffer's rectangles is worth merging for (see CopyRects).
constexpr size_t kMostCopies = 8;
constexpr long kCopyArea = 256 * 256;

// SDL draws through GLX on X11 unless told otherwise, and through EGL everywhere else.
bool OnGlx(std::string_view videoDriver) {
    // With an EGL context under x11, GLX has no current context, so this is false and Age goes on
    // to ask EGL.
    return videoDriver == "x11" && glXGetCurrentContext() && glXGetCurrentDisplay() && glXGetCurrentDrawable();
}

bool GlxOffers(const char* extension) {
    Display* display = glXGetCurrentDisplay();
    return epoxy_has_glx_extension(display, DefaultScreen(display), extension);
}

int GlxAge() {
    // The driver is asked once, on the first call, and that answer serves every later frame.
    static const bool offered = GlxOffers("GLX_EXT_buffer_age");
    if (!offered) return 0;
    unsigned int age = 0;
    glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_BACK_BUFFER_AGE_EXT, &age);
    return static_cast<int>(age);
}

int EglAge() {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    // Returning before the static below keeps a call without a surface from settling its answer
    // for the whole run.
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return 0;
    static const bool offered = epoxy_has_egl_extension(display, "EGL_EXT_buffer_age");
    if (!offered) return 0;
    EGLint age = 0;
    // A failed query counts as age 0, which has the frame drawn whole.
    if (!eglQuerySurface(display, surface, EGL_BUFFER_AGE_EXT, &age)) return 0;
    return age;
}
}  // namespace

int BackBuffer::Age(std::string_view videoDriver) {
    if (OnGlx(videoDriver)) return GlxAge();
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) return EglAge();
    return 0;
}

bool BackBuffer::CanCopyRects(std::string_view videoDriver) {
    return OnGlx(videoDriver) && GlxOffers("GLX_MESA_copy_sub_buffer");
}

void BackBuffer::CopyRects(std::span<const ScreenRect> rects) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    // Every copy waits for the X server to take it (a round trip, after the driver has finished
    // drawing): a crowded frame's fifty rectangles cost more in waiting than copying the pixels
    // between them would. So they are merged while a merge adds no more than kCopyArea pixels,
    // and into kMostCopies at most.
    std::vector<ScreenRect> copies(rects.begin(), rects.end());
    MergeRects(copies, kMostCopies, kCopyArea);
    for (const ScreenRect& r : copies)
        if (!r.Empty()) glXCopySubBufferMESA(display, drawable, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
}

std::pair<int, int> BackBuffer::DrawableSize() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return {0, 0};
    unsigned int w = 0, h = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &w);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &h);
    return {static_cast<int>(w), static_cast<int>(h)};
}
