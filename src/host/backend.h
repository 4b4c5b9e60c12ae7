// The one interface a platform backend implements: window, events, presentation,
// clock and audio device. The engine and the game never see SDL or GL; a new
// platform is a new directory under backends/ implementing these functions.
//
//   std::unique_ptr<Backend> b = CreateHeadlessBackend(1.0 / 60);
//   b->Init(config, &error);  while (b->PollEvents()) { ... b->Present(); }
//
// A backend keeps its private state in its own struct and hands input to the
// engine through engine functions, never by writing engine globals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DrawList;

// How the window shows: a window among others, one without borders covering its screen, or the
// screen given over to it.
enum class WindowMode : uint8_t { WINDOWED, BORDERLESS, FULLSCREEN };

struct BackendConfig {
    std::string title = "Stockade";
    int width = 1280;
    int height = 720;
    bool vsync = true;  // off for benchmarks, so frame times show the work, not the display
};

class Backend {
public:
    virtual ~Backend() = default;

    // --- Life
    virtual bool Init(const BackendConfig& config, std::string* error) = 0;  // false with a reason
    virtual void Shutdown() = 0;
    virtual const char* Name() const = 0;

    // --- Frames and clock
    virtual bool PollEvents() = 0;       // feeds input to the engine; false once the player asked to quit
    virtual double FrameSeconds() = 0;   // real seconds the coming frame covers
    virtual void Present() = 0;          // shows what was drawn this frame

    // --- Window
    virtual int Width() const = 0;       // drawable size in pixels
    virtual int Height() const = 0;
    virtual bool HasWindow() const = 0;  // false when nothing is shown (headless)
    // The player's display settings, applied as they change; what a backend cannot do it leaves
    // as it is (headless: all of it; a browser page: the pacing, which the browser sets).
    virtual void SetWindowMode(WindowMode) {}
    // With vsync off, frames are held to `frameCap` a second (0: as fast as they come).
    virtual void SetFramePacing(bool /*vsync*/, int /*frameCap*/) {}
    // True once after the window left full screen by itself (the browser's own Escape, say), so
    // that the setting follows it.
    virtual bool LeftFullscreen() { return false; }

    // --- Drawing
    virtual void Render(const DrawList& list) = 0;  // draws a frame's pictures (headless: nothing)
    // Writes what was drawn since the last Present as a PNG; false with a reason.
    virtual bool Screenshot(const std::string& path, std::string* error) = 0;

    // --- Audio device
    virtual void QueueAudio(const std::vector<float>& samples) = 0;  // mono, 44100 Hz
    // Whether queued samples are heard; without a listener the frame loop mixes nothing.
    virtual bool HasAudioDevice() const = 0;
};

// Runs without a window: a fixed time step, no device; the frame loop is the same.
std::unique_ptr<Backend> CreateHeadlessBackend(double fixedStep);
// A window with an OpenGL 3.3 renderer and the audio device, through SDL2; real time. It lives
// in a module of its own, loaded on this call, so that a run without a window loads none of
// SDL, OpenGL or the window system; null with the reason when the module cannot be loaded.
std::unique_ptr<Backend> CreateSdlBackend(std::string* error);
// A canvas on the web page with WebGL2 and Web Audio (the browser build).
std::unique_ptr<Backend> CreateWebBackend(std::string* error);
// The window of this build: SDL's on the desktop, the page's canvas in a browser.
inline std::unique_ptr<Backend> CreateWindowBackend(std::string* error) {
#ifdef __EMSCRIPTEN__
    return CreateWebBackend(error);
#else
    return CreateSdlBackend(error);
#endif
}
