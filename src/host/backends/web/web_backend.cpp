// The browser backend: the page's canvas with a WebGL2 context, the page's pointer, touch,
// keyboard and focus events, the frame clock, and Web Audio (stockade_web.js). Drawing is the
// GL renderer's, the same as the desktop's.
//
// The browser hands events over between animation frames; they wait here and go to the input
// service in PollEvents, after the frame loop began the frame, as the desktop's do.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host/backend.h"
#include "host/backends/gl/gl_renderer.h"
#include "host/engine.h"
#include "host/log.h"

extern "C" {
// stockade_web.js
void stockade_audio_start();
int stockade_audio_available();
void stockade_audio_queue(const float* samples, int count);
}

namespace {
constexpr const char* kCanvas = "#canvas";
constexpr double kMaxFrameSeconds = 0.1;  // a hidden tab, or a stall, advances the game no further
constexpr double kFirstFrameSeconds = 1.0 / 60;
// What one notch of a wheel moves, by the event's unit: pixels, lines, pages.
constexpr double kPixelsPerNotch = 100, kLinesPerNotch = 3;

class WebBackend final : public Backend {
public:
    ~WebBackend() override { Shutdown(); }

    // --- Life

    bool Init(const BackendConfig&, std::string* error) override {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        attributes.alpha = false;
        attributes.depth = false;
        attributes.stencil = false;
        // A multisampled canvas could not take the kept picture's copies.
        attributes.antialias = false;
        // The canvas keeps the last frame, so a frame draws only what changed on it.
        attributes.preserveDrawingBuffer = true;
        _context = emscripten_webgl_create_context(kCanvas, &attributes);
        if (_context <= 0) {
            *error = "this browser offers no WebGL2";
            return false;
        }
        emscripten_webgl_make_context_current(_context);
        std::string why;
        if (!_gl.Init(&why)) {
            *error = why;
            Shutdown();
            return false;
        }
        FitCanvas();
        Listen(true);
        stockade_audio_start();
        _audio = stockade_audio_available() != 0;
        return true;
    }

    void Shutdown() override {
        if (_context <= 0) return;
        Listen(false);
        _gl.Shutdown();
        emscripten_webgl_destroy_context(_context);
        _context = 0;
    }

    const char* Name() const override { return "web"; }

    // --- Frames and clock

    bool PollEvents() override {
        FitCanvas();
        Input& input = GameInput();
        for (const auto& feed : _pending) feed(input);
        _pending.clear();
        return true;  // a page is left, never quit
    }

    double FrameSeconds() override {
        const double now = emscripten_get_now();
        const double seconds = _lastFrame > 0 ? (now - _lastFrame) / 1000.0 : kFirstFrameSeconds;
        _lastFrame = now;
        return std::clamp(seconds, 0.0, kMaxFrameSeconds);
    }

    // The browser shows the canvas once the animation frame returns; a frame that changed
    // nothing left it as it was.
    void Present() override {
        _shown = _shown || _drawn;
        _drawn = false;
    }

    // --- Window

    int Width() const override { return _width; }
    int Height() const override { return _height; }
    bool HasWindow() const override { return true; }

    // Both full-screen modes are the browser's full screen, asked for at the player's next key
    // or tap (a page may only ask in answer to one); the pacing is the browser's own.
    void SetWindowMode(WindowMode mode) override {
        _wantFullscreen = mode != WindowMode::WINDOWED;
        if (mode == WindowMode::WINDOWED) {
            emscripten_exit_fullscreen();
            return;
        }
        EmscriptenFullscreenStrategy strategy{};
        strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_STRETCH;
        strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;  // FitCanvas sizes it each frame
        strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
        const EMSCRIPTEN_RESULT r = emscripten_request_fullscreen_strategy(kCanvas, EM_TRUE, &strategy);
        if (r != EMSCRIPTEN_RESULT_SUCCESS && r != EMSCRIPTEN_RESULT_DEFERRED)
            Log::Info("This page cannot go full screen (" + std::to_string(r) + ")");
    }

    bool LeftFullscreen() override {
        const bool left = _leftFullscreen;
        _leftFullscreen = false;
        return left;
    }

    // --- Drawing

    void Render(const DrawList& list) override {
        _gl.BeginFrame(_width, _height);
        _drawn = _gl.Render(list, _shown ? 1 : 0) || _drawn;
    }

    bool Screenshot(const std::string& path, std::string* error) override { return _gl.Screenshot(path, error); }

    // --- Audio device

    void QueueAudio(const std::vector<float>& samples) override {
        if (!samples.empty()) stockade_audio_queue(samples.data(), static_cast<int>(samples.size()));
    }

    // A browser with Web Audio plays sound once the player taps or clicks the page (it holds it
    // back until then): the sound is mixed from the start, so the first tap brings it in as it
    // is at that moment, and the frame it comes in on makes no clip it has not made already.
    bool HasAudioDevice() const override { return _audio; }

private:
    // The canvas fills the page: its pixels are the page's size times the screen's pixel ratio,
    // so it is sharp on a phone in either orientation. A new size holds nothing drawn yet.
    void FitCanvas() {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
        const double ratio = emscripten_get_device_pixel_ratio();
        const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
        const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
        _cssWidth = cssWidth > 0 ? cssWidth : width;
        _cssHeight = cssHeight > 0 ? cssHeight : height;
        if (width == _width && height == _height) return;
        emscripten_set_canvas_element_size(kCanvas, width, height);
        _width = width;
        _height = height;
        _shown = false;
    }

    // Page points (top-left origin; the canvas covers the page from its corner) to drawable
    // pixels (bottom-left origin).
    Vec2 FromPage(double x, double y) const {
        const double sx = _width / _cssWidth, sy = _height / _cssHeight;
        return {static_cast<float>(x * sx), static_cast<float>((_cssHeight - y) * sy)};
    }

    void Feed(std::function<void(Input&)> feed) { _pending.push_back(std::move(feed)); }

    // The page's mouse buttons (0 left, 1 middle, 2 right) as the input service's: left, right, middle.
    static int OurButton(unsigned short button) { return button == 0 ? 0 : button == 2 ? 1 : button == 1 ? 2 : -1; }
    // The held-buttons mask has the input service's bits already: left 1, right 2, middle 4.
    static unsigned OurButtons(unsigned short buttons) { return buttons & 7u; }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
        auto& b = *static_cast<WebBackend*>(self);
        const Vec2 at = b.FromPage(e->clientX, e->clientY);
        const int button = OurButton(e->button);
        const unsigned held = OurButtons(e->buttons);
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN:
            case EMSCRIPTEN_EVENT_MOUSEUP:
                b.Feed([=, down = type == EMSCRIPTEN_EVENT_MOUSEDOWN](Input& in) {
                    in.MovePointer(at);
                    if (down)
                        in.Press(button);
                    else
                        in.Release(button);
                });
                return EM_TRUE;
            case EMSCRIPTEN_EVENT_MOUSEMOVE:
                // A button let go where the page heard nothing of it is up all the same.
                b.Feed([=](Input& in) {
                    in.MovePointer(at);
                    in.SyncButtons(held);
                });
                return EM_FALSE;
            case EMSCRIPTEN_EVENT_MOUSELEAVE:
                b.Feed([=](Input& in) { in.SyncButtons(held); });
                return EM_FALSE;
            default:
                return EM_FALSE;
        }
    }

    static EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* self) {
        const double perNotch = e->deltaMode == DOM_DELTA_PIXEL  ? kPixelsPerNotch
                                : e->deltaMode == DOM_DELTA_LINE ? kLinesPerNotch
                                                                 : 1.0;
        const auto notches = static_cast<float>(-e->deltaY / perNotch);  // the page's down is positive
        static_cast<WebBackend*>(self)->Feed([=](Input& in) { in.Scroll(notches); });
        return EM_TRUE;  // the page itself never scrolls
    }

    // Each finger by its identifier; the first finger down also drives the primary pointer,
    // as a touch screen does on the desktop. Handled touches send the page no mouse events.
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
        auto& b = *static_cast<WebBackend*>(self);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            const int64_t id = t.identifier;
            const Vec2 at = b.FromPage(t.clientX, t.clientY);
            const bool primary = b._primary == id;
            switch (type) {
                case EMSCRIPTEN_EVENT_TOUCHSTART:
                    if (b._primary < 0) b._primary = id;
                    b.Feed([=, first = b._primary == id](Input& in) {
                        in.PressFinger(id, at);
                        if (first) {
                            in.MovePointer(at);
                            in.Press(0);
                        }
                    });
                    break;
                case EMSCRIPTEN_EVENT_TOUCHMOVE:
                    b.Feed([=](Input& in) {
                        in.MoveFinger(id, at);
                        if (primary) in.MovePointer(at);
                    });
                    break;
                case EMSCRIPTEN_EVENT_TOUCHEND:
                    b.Feed([=](Input& in) {
                        in.LiftFinger(id, at);
                        if (primary) {
                            in.MovePointer(at);
                            in.Release(0);
                        }
                    });
                    if (primary) b._primary = -1;
                    break;
                case EMSCRIPTEN_EVENT_TOUCHCANCEL:
                    b.Feed([=](Input& in) {
                        in.CancelFinger(id);
                        if (primary) in.SyncButtons(0);
                    });
                    if (primary) b._primary = -1;
                    break;
                default:
                    break;
            }
        }
        return EM_TRUE;  // no scrolling, no pinch zoom of the page, no mouse events made up
    }

    // Letters for moving go by their place on the keyboard (`code`), the others by what the key
    // says (`key`), as on the desktop. A key the game uses does nothing else on the page.
    static std::optional<Key> GameKey(const EmscriptenKeyboardEvent& e) {
        const std::string_view code = e.code, key = e.key;
        if (code == "KeyW") return Key::W;
        if (code == "KeyA") return Key::A;
        if (code == "KeyS") return Key::S;
        if (code == "KeyD") return Key::D;
        static constexpr std::pair<std::string_view, Key> kKeys[] = {
            {"ArrowLeft", Key::LEFT},  {"ArrowRight", Key::RIGHT},   {"ArrowUp", Key::UP},
            {"ArrowDown", Key::DOWN},  {"+", Key::PLUS},             {"=", Key::PLUS},
            {"-", Key::MINUS},         {"PageUp", Key::PAGE_UP},     {"PageDown", Key::PAGE_DOWN},
            {" ", Key::SPACE},         {"Home", Key::HOME},          {"b", Key::B},
            {"B", Key::B},             {"Delete", Key::DELETE},      {"Escape", Key::ESCAPE},
            {"F11", Key::F11}};
        for (const auto& [name, k] : kKeys)
            if (key == name) return k;
        return std::nullopt;
    }

    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
        const std::optional<Key> key = GameKey(*e);
        if (!key) return EM_FALSE;
        if (!e->repeat) {
            const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
            static_cast<WebBackend*>(self)->Feed([=](Input& in) { down ? in.PressKey(*key) : in.ReleaseKey(*key); });
        }
        return EM_TRUE;
    }

    // A hidden page or one that lost the focus hears no releases: everything is let go, as
    // when a desktop window loses the focus.
    static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* self) {
        auto& b = *static_cast<WebBackend*>(self);
        b._primary = -1;
        b.Feed([](Input& in) { in.SetFocus(false); });
        return EM_FALSE;
    }

    static EM_BOOL OnFocus(int, const EmscriptenFocusEvent*, void* self) {
        static_cast<WebBackend*>(self)->Feed([](Input& in) { in.SetFocus(true); });
        return EM_FALSE;
    }

    // The page leaves full screen by the browser's own keys too (Escape there never reaches it).
    static EM_BOOL OnFullscreenChange(int, const EmscriptenFullscreenChangeEvent* e, void* self) {
        auto& b = *static_cast<WebBackend*>(self);
        if (!e->isFullscreen && b._wantFullscreen) {
            b._wantFullscreen = false;
            b._leftFullscreen = true;
        }
        return EM_FALSE;
    }

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
        if (e->hidden) OnBlur(0, nullptr, self);
        return EM_FALSE;
    }

    // Hands the page's events to this backend (on), or takes them back (off).
    void Listen(bool on) {
        void* self = on ? this : nullptr;
        const char* page = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
        const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
        const auto mouse = on ? OnMouse : nullptr;
        const auto touch = on ? OnTouch : nullptr;
        emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, mouse);
        // Moves and releases anywhere on the page, so a drag that leaves the canvas ends well.
        emscripten_set_mouseup_callback(page, self, EM_TRUE, mouse);
        emscripten_set_mousemove_callback(page, self, EM_TRUE, mouse);
        emscripten_set_mouseleave_callback(kCanvas, self, EM_TRUE, mouse);
        emscripten_set_wheel_callback(kCanvas, self, EM_TRUE, on ? OnWheel : nullptr);
        emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, touch);
        emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, touch);
        emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, touch);
        emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, touch);
        emscripten_set_keydown_callback(window, self, EM_TRUE, on ? OnKey : nullptr);
        emscripten_set_keyup_callback(window, self, EM_TRUE, on ? OnKey : nullptr);
        emscripten_set_blur_callback(window, self, EM_TRUE, on ? OnBlur : nullptr);
        emscripten_set_focus_callback(window, self, EM_TRUE, on ? OnFocus : nullptr);
        emscripten_set_visibilitychange_callback(self, EM_TRUE, on ? OnVisibility : nullptr);
        emscripten_set_fullscreenchange_callback(page, self, EM_TRUE, on ? OnFullscreenChange : nullptr);
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE _context = 0;
    GlRenderer _gl;
    std::vector<std::function<void(Input&)>> _pending;  // events heard since the last frame
    int _width = 0, _height = 0;                        // drawable pixels
    double _cssWidth = 1, _cssHeight = 1;               // the canvas in page points
    double _lastFrame = 0;
    int64_t _primary = -1;  // the finger that drives the pointer, or none
    bool _shown = false;    // the canvas holds the last frame drawn
    bool _drawn = false;    // this frame changed the canvas
    bool _audio = false;  // the browser offers Web Audio
    bool _wantFullscreen = false;  // full screen was asked for and not left since
    bool _leftFullscreen = false;  // it was left by the browser: the setting is to follow
};
}  // namespace

std::unique_ptr<Backend> CreateWebBackend(std::string*) { return std::make_unique<WebBackend>(); }
