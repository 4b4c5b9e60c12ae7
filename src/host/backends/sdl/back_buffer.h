// The window's back buffer as the window system keeps it: how old it is once the last frame
// was presented (the buffer-age extensions of GLX and EGL), and presenting only some of its
// rectangles (GLX_MESA_copy_sub_buffer), after which it still holds the frame. Kept apart
// because the window system's headers define names that clash with everything else.
#pragma once

#include <span>
#include <utility>
#include <string_view>

#include "host/frame_damage.h"

namespace BackBuffer {
// 1: it holds the frame presented last; n: the one presented n frames ago; 0: unknown (the
// driver does not say, or the buffer is new), so it must be drawn whole. `videoDriver` is
// SDL's ("x11", "wayland"...); ask with the window's context current, before drawing.
int Age(std::string_view videoDriver);
// Whether CopyRects works with the current context.
bool CanCopyRects(std::string_view videoDriver);
// Shows these rectangles of the back buffer (pixels, bottom-left origin) in the window,
// leaving the back buffer as it is; rectangles near one another go in one copy.
void CopyRects(std::span<const ScreenRect> rects);
// The size the window system gives the current drawable now (GLX), which lags the window's own
// for a while after it changes size; {0, 0} when it cannot tell.
std::pair<int, int> DrawableSize();
}  // namespace BackBuffer
