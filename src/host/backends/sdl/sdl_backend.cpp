// The window backend: an SDL2 window with an OpenGL 3.3 core context, its events, the
// frame clock and the audio device. Drawing itself is the GL renderer's (gl_renderer.cpp).
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "host/backend.h"
#include "host/backends/sdl/back_buffer.h"
#include "host/backends/gl/gl_renderer.h"
#include "host/engine.h"
#include "host/log.h"

namespace {
constexpr int kSampleRate = 44100;
// Audio queued beyond this is dropped, so the sound never trails the picture by much.
constexpr double kMaxQueuedSeconds = 0.1;
// A frame longer than this (a stall, a dragged window) still advances the game only this far.
constexpr double kMaxFrameSeconds = 0.1;
constexpr double kFirstFrameSeconds = 1.0 / 60;

bool HasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// In a session with no message bus (a bare X server, a test's), SDL's start would have the bus
// library fork a launcher to make one, only to inhibit the screen saver. The picture workers
// are decoding by then, and a child forked among threads that hold locks can hang for good
// before it runs the launcher (it did, under the sanitizers). So where no bus is named and none
// lies in its usual place, there is none to look for. A session with a bus is left as it is.
void NoBusToLaunch() {
    if (HasEnv("DBUS_SESSION_BUS_ADDRESS")) return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec)) return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

struct SdlState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SDL_AudioDeviceID audio = 0;
    bool videoStarted = false;
    bool audioStarted = false;
    GlRenderer gl;
    std::string videoDriver;
    // Presenting by copying the rectangles a frame changed, where the window system can (a
    // software rasteriser's swap is a copy of the whole picture anyway); the back buffer is
    // then never swapped away and always holds the last frame.
    bool copyRects = false;
    bool shown = false;    // a frame was presented since the back buffer was made
    bool drawn = false;    // this frame changed the back buffer: it is to be presented
    bool exposed = false;  // the window's picture was lost (uncovered): show it all again
    bool resizing = false;  // the window's size changed: frames are swapped until the drawable follows

    int width = 0, height = 0;  // drawable pixels, which differ from window points on high-DPI screens
    bool quit = false;

    // Frame clock, and pacing for when the display cannot hold frames back itself.
    double counterSeconds = 0;  // seconds per performance-counter tick
    uint64_t lastFrame = 0;
    uint64_t lastPresent = 0;
    double minFrameSeconds = 0;  // 0: no pacing (vsync works, or frames run free for a benchmark)
};

class SdlBackend final : public Backend {
public:
    ~SdlBackend() override { Shutdown(); }

    // --- Life

    bool Init(const BackendConfig& config, std::string* error) override {
        auto fail = [&](const std::string& what) {
            *error = "cannot open a window: " + what;
            Shutdown();
            return false;
        };
        // Without a display SDL would fall back to drawing off screen, which no one would see.
        // SDL_VIDEODRIVER still picks any driver on purpose (a console's, say).
        const bool driverChosen = HasEnv("SDL_VIDEODRIVER");
        if (!driverChosen && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY"))
            return fail("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        NoBusToLaunch();
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(SDL_GetError());
        _s.videoStarted = true;
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        _s.videoDriver = driver;
        if (!driverChosen && (driver == "offscreen" || driver == "dummy"))
            return fail("no display (SDL found only its " + driver + " driver)");

        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        _s.window = SDL_CreateWindow(
            config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width, config.height,
            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
        if (!_s.window) return fail(SDL_GetError());
        _s.context = SDL_GL_CreateContext(_s.window);
        if (!_s.context) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_GL_MakeCurrent(_s.window, _s.context);
        std::string why;
        if (!_s.gl.Init(&why)) return fail(why);
        _s.copyRects = _s.gl.Software() && BackBuffer::CanCopyRects(driver);

        _s.counterSeconds = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
        if (config.vsync) StartVsync();
        OpenAudio();
        BeginFrame();
        return true;
    }

    void Shutdown() override {
        if (_s.context) {
            _s.gl.Shutdown();
            SDL_GL_DeleteContext(_s.context);
        }
        if (_s.window) SDL_DestroyWindow(_s.window);
        if (_s.audio) SDL_CloseAudioDevice(_s.audio);
        if (_s.audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (_s.videoStarted) SDL_Quit();
        _s.context = nullptr;
        _s.window = nullptr;
        _s.audio = 0;
        _s.audioStarted = _s.videoStarted = false;
    }

    const char* Name() const override { return "sdl"; }

    // --- Frames and clock

    bool PollEvents() override {
        BeginFrame();
        SDL_Event event;
        while (SDL_PollEvent(&event)) ProcessEvent(event);
        return !_s.quit;
    }

    double FrameSeconds() override {
        const uint64_t now = SDL_GetPerformanceCounter();
        const double seconds =
            _s.lastFrame ? static_cast<double>(now - _s.lastFrame) * _s.counterSeconds : kFirstFrameSeconds;
        _s.lastFrame = now;
        return std::clamp(seconds, 0.0, kMaxFrameSeconds);
    }

    void Present() override {
        // A frame that changed nothing on the screen is not presented: the window keeps showing it.
        if (_s.copyRects && _s.resizing) {
            // Until the window system's drawable has the window's new size, copies into it would
            // fall outside it: the frame is swapped whole instead.
            const auto [w, h] = BackBuffer::DrawableSize();
            _s.resizing = w != _s.width || h != _s.height;
        }
        if (_s.copyRects && _s.resizing) {
            if (_s.drawn || _s.exposed) SDL_GL_SwapWindow(_s.window);
            _s.shown = false;  // what the back buffer holds now is unknown
        } else if (_s.copyRects && (_s.drawn || _s.exposed)) {
            const ScreenRect all{0, 0, _s.width, _s.height};
            BackBuffer::CopyRects(_s.exposed ? std::span(&all, 1) : std::span(_s.gl.ChangedRects()));
            _s.shown = true;
        } else if (_s.drawn) {
            SDL_GL_SwapWindow(_s.window);
        }
        _s.drawn = _s.exposed = false;
        if (_s.minFrameSeconds > 0 && _s.lastPresent) {
            const double spent =
                static_cast<double>(SDL_GetPerformanceCounter() - _s.lastPresent) * _s.counterSeconds;
            const double rest = _s.minFrameSeconds - spent;
            if (rest > 0.001) SDL_Delay(static_cast<Uint32>(rest * 1000.0));
        }
        _s.lastPresent = SDL_GetPerformanceCounter();
    }

    // --- Window

    int Width() const override { return _s.width; }
    int Height() const override { return _s.height; }
    bool HasWindow() const override { return true; }

    void SetWindowMode(WindowMode mode) override {
        if (!_s.window) return;
        const Uint32 flags = mode == WindowMode::FULLSCREEN   ? SDL_WINDOW_FULLSCREEN
                             : mode == WindowMode::BORDERLESS ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                                              : 0;
        // Exclusive full screen takes the desktop's own mode: the picture keeps its sharpness.
        if (mode == WindowMode::FULLSCREEN) {
            SDL_DisplayMode desktop;
            if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(_s.window), &desktop) == 0)
                SDL_SetWindowDisplayMode(_s.window, &desktop);
        }
        if (SDL_SetWindowFullscreen(_s.window, flags) != 0)
            Log::Error(std::string("The window cannot change to ") + (flags ? "full screen" : "a window") + ": " +
                       SDL_GetError());
        _s.resizing = true;
    }

    void SetFramePacing(bool vsync, int frameCap) override {
        if (vsync) {
            StartVsync();
            return;
        }
        SDL_GL_SetSwapInterval(0);
        _s.minFrameSeconds = frameCap > 0 ? 1.0 / frameCap : 0;
    }

    // --- Drawing

    void Render(const DrawList& list) override {
        _s.gl.BeginFrame(_s.width, _s.height);
        // An uncovered window that swaps is drawn whole; one shown by copies is copied whole.
        const int age = _s.copyRects ? (_s.shown ? 1 : 0) : _s.exposed ? 0 : BackBuffer::Age(_s.videoDriver);
        _s.drawn = _s.gl.Render(list, age) || _s.drawn;
    }

    bool Screenshot(const std::string& path, std::string* error) override {
        return _s.gl.Screenshot(path, error);
    }

    // --- Audio device

    void QueueAudio(const std::vector<float>& samples) override {
        if (!_s.audio || samples.empty()) return;
        const double queued =
            static_cast<double>(SDL_GetQueuedAudioSize(_s.audio)) / (sizeof(float) * kSampleRate);
        if (queued > kMaxQueuedSeconds) return;
        SDL_QueueAudio(_s.audio, samples.data(), static_cast<Uint32>(samples.size() * sizeof(float)));
    }

    // No device opened (none there, or it refused): sound is not heard, so it is not mixed.
    bool HasAudioDevice() const override { return _s.audio != 0; }

private:
    // Once a frame, before its events: the drawable size may have changed (resize, another screen).
    void BeginFrame() {
        if (_s.window) SDL_GL_GetDrawableSize(_s.window, &_s.width, &_s.height);
    }

    // Input goes through here, one event at a time; each kind has its own handler.
    void ProcessEvent(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                _s.quit = true;
                break;
            case SDL_WINDOWEVENT:
                OnWindowEvent(event.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                OnKey(event.key);
                break;
            case SDL_MOUSEMOTION:
                GameInput().MovePointer(FromWindowPoint(event.motion.x, event.motion.y));
                // A button let go where this window heard nothing of it is up all the same.
                GameInput().SyncButtons(OurButtons(event.motion.state));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                OnMouseButton(event.button);
                break;
            case SDL_MOUSEWHEEL:
                GameInput().Scroll(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY
                                                                                   : event.wheel.preciseY);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                OnFinger(event.tfinger);
                break;
            default:
                break;
        }
    }

    void OnWindowEvent(const SDL_WindowEvent& e) {
        switch (e.event) {
            case SDL_WINDOWEVENT_CLOSE:
                _s.quit = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
                GameInput().SetFocus(false);  // which lets go what was held: it is released elsewhere
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                GameInput().SetFocus(true);
                break;
            case SDL_WINDOWEVENT_LEAVE:
            case SDL_WINDOWEVENT_ENTER:
                // Leaving with the button up, or coming back after letting go outside, ends a
                // pan or a drag; leaving with it down (the mouse is captured) goes on.
                GameInput().SyncButtons(OurButtons(SDL_GetGlobalMouseState(nullptr, nullptr)));
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                BeginFrame();
                _s.shown = false;  // a new back buffer holds nothing yet
                _s.resizing = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                _s.exposed = true;
                break;
            default:
                break;
        }
    }

    // Window points (top-left origin) to drawable pixels (bottom-left origin).
    Vec2 FromWindowPoint(float x, float y) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(_s.window, &w, &h);
        const float sx = w > 0 ? static_cast<float>(_s.width) / w : 1, sy = h > 0 ? static_cast<float>(_s.height) / h : 1;
        return {x * sx, (static_cast<float>(h) - y) * sy};
    }

    // SDL's button mask in the input service's bits: left, right, middle.
    static unsigned OurButtons(Uint32 state) {
        return ((state & SDL_BUTTON_LMASK) ? 1u : 0u) | ((state & SDL_BUTTON_RMASK) ? 2u : 0u) |
               ((state & SDL_BUTTON_MMASK) ? 4u : 0u);
    }

    // Touch screens also send these for their first finger; they drive the primary pointer.
    void OnMouseButton(const SDL_MouseButtonEvent& e) {
        const int button = e.button == SDL_BUTTON_LEFT ? 0 : e.button == SDL_BUTTON_RIGHT ? 1
                           : e.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        Input& input = GameInput();
        input.MovePointer(FromWindowPoint(static_cast<float>(e.x), static_cast<float>(e.y)));
        if (e.type == SDL_MOUSEBUTTONDOWN)
            input.Press(button);
        else
            input.Release(button);
        // While a button is down the window hears the pointer outside it too, release included.
        SDL_CaptureMouse(SDL_GetMouseState(nullptr, nullptr) != 0 ? SDL_TRUE : SDL_FALSE);
    }

    // Finger positions come as fractions of the window, top-left origin.
    void OnFinger(const SDL_TouchFingerEvent& e) {
        const Vec2 at{e.x * static_cast<float>(_s.width), (1 - e.y) * static_cast<float>(_s.height)};
        Input& input = GameInput();
        if (e.type == SDL_FINGERDOWN)
            input.PressFinger(e.fingerId, at);
        else if (e.type == SDL_FINGERMOTION)
            input.MoveFinger(e.fingerId, at);
        else
            input.LiftFinger(e.fingerId, at);
    }

    // Letters for moving go by their place on the keyboard (WASD wherever the layout puts
    // its letters); the others by what the key says. Held keys repeat; the game sees one press.
    static std::optional<Key> GameKey(const SDL_Keysym& k) {
        switch (k.scancode) {
            case SDL_SCANCODE_W: return Key::W;
            case SDL_SCANCODE_A: return Key::A;
            case SDL_SCANCODE_S: return Key::S;
            case SDL_SCANCODE_D: return Key::D;
            default: break;
        }
        switch (k.sym) {
            case SDLK_LEFT: return Key::LEFT;
            case SDLK_RIGHT: return Key::RIGHT;
            case SDLK_UP: return Key::UP;
            case SDLK_DOWN: return Key::DOWN;
            case SDLK_PLUS:
            case SDLK_EQUALS:  // + unshifted on many layouts
            case SDLK_KP_PLUS: return Key::PLUS;
            case SDLK_MINUS:
            case SDLK_KP_MINUS: return Key::MINUS;
            case SDLK_PAGEUP: return Key::PAGE_UP;
            case SDLK_PAGEDOWN: return Key::PAGE_DOWN;
            case SDLK_SPACE: return Key::SPACE;
            case SDLK_HOME: return Key::HOME;
            case SDLK_b: return Key::B;
            case SDLK_DELETE: return Key::DELETE;
            case SDLK_ESCAPE: return Key::ESCAPE;
            case SDLK_F11: return Key::F11;
            default: return std::nullopt;
        }
    }

    void OnKey(const SDL_KeyboardEvent& e) {
        const std::optional<Key> key = GameKey(e.keysym);
        if (!key || e.repeat) return;
        if (e.type == SDL_KEYDOWN)
            GameInput().PressKey(*key);
        else
            GameInput().ReleaseKey(*key);
    }

    // Adaptive vsync where offered, else plain; without either, frames are paced to the
    // display's rate by sleeping. Pacing also guards displays that accept an interval but
    // do not wait (virtual ones): with real vsync the swap already took the time, so it sleeps not.
    void StartVsync() {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        SDL_DisplayMode mode;
        int hz = 60;
        if (SDL_GetWindowDisplayMode(_s.window, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
        _s.minFrameSeconds = 1.0 / hz;
    }

    // Mono float at 44100 Hz, as the mixer makes it; SDL converts for the device if it must.
    // No device is no sound, not an error.
    void OpenAudio() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Info(std::string("Playing without sound: ") + SDL_GetError());
            return;
        }
        _s.audioStarted = true;
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        _s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (!_s.audio) {
            Log::Info(std::string("Playing without sound: ") + SDL_GetError());
            return;
        }
        SDL_PauseAudioDevice(_s.audio, 0);
    }

    SdlState _s;
};
}  // namespace

// What the program looks up once it has loaded this module (window_module.cpp).
extern "C" __attribute__((visibility("default"))) Backend* StockadeMakeSdlBackend() { return new SdlBackend(); }
