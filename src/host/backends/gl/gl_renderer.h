// The OpenGL renderer every window backend shares: draws a DrawList with one shader, one
// dynamic vertex buffer and one draw call per batch, and reads the frame back for screenshots.
// The world's picture is kept off screen between frames; a frame redraws only the rectangles
// its changes touched (FrameDamage) and, where the back buffer still holds a recent frame,
// brings to the screen only what changed on it: the kept picture and the interface over it.
// While the view zooms, the kept picture is drawn scaled, and sharp again once it rests.
//
//   GlRenderer gl;  gl.Init(&error);              // with the window's context current
//   gl.BeginFrame(width, height);  if (gl.Render(list, age)) ...swap...
//
// Textures go to the GPU once, keyed by Texture::id, and are freed some frames after the
// last owner of the picture let go of it. GL headers stay inside gl_renderer.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/frame_damage.h"

struct DrawList;

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool Init(std::string* error);  // false with a reason (for example an OpenGL older than 3.3)
    void Shutdown();                // frees every GPU object; the context must still be current
    void BeginFrame(int width, int height);
    // Draws the frame into the back buffer, which holds the frame presented `backBufferAge`
    // frames ago (1: the last one; 0: nothing known, so it is drawn whole). False when it
    // already shows this frame: there is nothing to present.
    bool Render(const DrawList& list, int backBufferAge);
    // Where the last Render changed the back buffer (the whole screen, or a few rectangles).
    const std::vector<ScreenRect>& ChangedRects() const;
    // A software rasteriser draws: every pixel drawn costs, and presenting is a copy.
    bool Software() const;
    // The back buffer as a PNG (rows flipped to top first), written atomically.
    bool Screenshot(const std::string& path, std::string* error);

private:
    struct State;
    std::unique_ptr<State> _s;
};
