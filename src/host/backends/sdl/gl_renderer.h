// The OpenGL 3.3 core renderer of the SDL backend: draws a DrawList with one shader, one
// dynamic vertex buffer and one draw call per batch, and reads the frame back for screenshots.
// The world's picture is kept off screen between frames; a frame redraws only the rectangles
// its changes touched (FrameDamage), copies it to the window and draws the interface over it.
//
//   GlRenderer gl;  gl.Init(&error);              // with the window's context current
//   gl.BeginFrame(width, height);  gl.Render(list);  ...swap...
//
// Textures go to the GPU once, keyed by Texture::id, and are freed some frames after the
// last owner of the picture let go of it. GL headers stay inside gl_renderer.cpp.
#pragma once

#include <memory>
#include <string>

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
    void Render(const DrawList& list);
    // The back buffer as a PNG (rows flipped to top first), written atomically.
    bool Screenshot(const std::string& path, std::string* error);

private:
    struct State;
    std::unique_ptr<State> _s;
};
