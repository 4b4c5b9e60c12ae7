// The settings window's template: a parchment panel with the settings in rows on the left
// (a label, then sliders or a row of choices) and the keys with Quit on the right. Each control
// writes GameSettings() when the player uses it and reads it back every frame, so the window
// always shows what is in force (F11 included).
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/engine.h"
#include "host/scene_object.h"
#include "host/storage.h"
#include "host/templates.h"
#include "templates/ui_parts.h"
#include "templates/window_templates.h"
#include "windows/settings_window_script.h"
#include "windows/window_script.h"

using namespace ui;

namespace {
constexpr float kLeft = 44, kControls = 250, kFirstRow = -100, kRowStep = 50, kRowHeight = 44;
constexpr float kKeysWidth = 264;
constexpr Color kOrange{0.96f, 0.6f, 0.16f, 1};

struct Rows {
    SceneObject* panel;
    SettingsWindowScript* window;
    int count = 0;

    // The next row's label; the row's controls go right of it, centred on the row's middle.
    float Next(const std::string& caption) {
        const float y = kFirstRow - static_cast<float>(count++) * kRowStep;
        Label(Place(caption + "Label", panel, {0, 1}, {0, 0.5f}, {kLeft, y}, {kControls - kLeft - 10, kRowHeight}),
              caption, 22, Alignment::MIDDLE_LEFT, true, kInk, false)
            ->shrinkToFit = true;
        return y;
    }
    void Refresh(std::function<void()> refresh) { window->refreshers.push_back(std::move(refresh)); }
};

// A choice button: green while its choice is the one in force.
Button* Choice(Rows& rows, const std::string& name, float x, float y, float width, const std::string& caption,
               std::function<bool()> chosen, std::function<void()> choose) {
    Button* button = LongButton(name, rows.panel, {0, 1}, {x + width / 2, y}, {width, kRowHeight}, caption);
    button->onClick.Subscribe(std::move(choose));
    Text* text = button->Owner().Child(0)->GetComponent<Text>();
    text->fontSize = 20;
    auto* face = button->Owner().GetComponent<Image>();
    const auto plain = LoadTexture("UI/Button"), plainPressed = LoadTexture("UI/ButtonPressed");
    const auto green = LoadTexture("UI/ButtonGreen"), greenPressed = LoadTexture("UI/ButtonGreenPressed");
    rows.Refresh([=, ref = Ref<Button>(button)] {
        if (!ref.Get()) return;
        const bool on = chosen();
        face->sprite = on ? green : plain;
        ref.Get()->pressedSprite = on ? greenPressed : plainPressed;
    });
    return button;
}

// A row of choices sharing the control area, each `width` wide.
template <class T>
void Choices(Rows& rows, float y, float width, T& setting,
             std::initializer_list<std::tuple<const char*, const char*, T>> options,
             std::function<bool()> enabled = nullptr) {
    float x = kControls;
    for (const auto& [name, caption, value] : options) {
        Button* b = Choice(
            rows, name, x, y, width, caption, [&setting, v = value] { return setting == v; },
            [&setting, v = value] { setting = v; });
        if (enabled) rows.Refresh([b, enabled] { b->interactable = enabled(); });
        x += width + 8;
    }
}

// A slider over `setting` with its value written after it ("80", or "125%").
Slider* SettingSlider(Rows& rows, const std::string& name, float y, float width, float lo, float hi, int& setting,
                      const char* unit, float x = kControls) {
    RectTransform* track = Place(name, rows.panel, {0, 1}, {0, 0.5f}, {x + 14, y}, {width - 28, 26});
    Picture(track, "UI/BarFrame", 18);
    auto* slider = track->Owner().AddComponent<Slider>();
    slider->minValue = lo;
    slider->maxValue = hi;
    RectTransform* fill = CreateUiObject("Fill", &track->Owner());
    fill->Stretch({0, 0}, {1, 1}, 3, 3, 3, 3);
    Image* bar = Picture(fill, "UI/BarFill", 18);
    bar->color = kOrange;
    bar->raycastTarget = false;
    slider->fill = fill;
    RectTransform* knob = Place("Knob", &track->Owner(), {0, 0.5f}, {0.5f, 0.5f}, {0, 2}, {46, 46});
    Picture(knob, "UI/SliderKnob");  // taller than the track: a finger finds it as easily
    slider->handle = knob;
    Text* value = Label(Place(name + "Value", rows.panel, {0, 1}, {0, 0.5f}, {x + width + 16, y}, {70, kRowHeight}),
                        "", 22, Alignment::MIDDLE_LEFT, true, kInk, false);
    slider->onValueChanged.Subscribe([&setting](float v) { setting = static_cast<int>(v); });
    rows.Refresh([slider, value, &setting, unit] {
        slider->SetValue(static_cast<float>(setting));
        value->text = std::to_string(static_cast<int>(slider->Value())) + unit;
    });
    return slider;
}

// "on/off" as one button, green while on.
void Toggle(Rows& rows, const std::string& name, float x, float y, float width, const std::string& caption,
            bool& setting) {
    Choice(rows, name, x, y, width, caption, [&setting] { return setting; }, [&setting] { setting = !setting; });
}

void KeysList(SceneObject* p) {
    Label(Place("KeysTitle", p, {0, 1}, {0, 0.5f}, {0, kFirstRow}, {kKeysWidth, kRowHeight}), "Keys", 24,
          Alignment::MIDDLE_LEFT, true, kInk, false);
    struct Line {
        const char* keys;
        const char* does;
    };
    constexpr Line kLines[] = {{"Arrows, WASD", "pan"},
                               {"+ -, PgUp PgDn", "zoom"},
                               {"Space, Home", "town centre"},
                               {"B", "shop"},
                               {"Delete", "remove building"},
                               {"F11", "full screen"},
                               {"Esc", "close window, settings"}};
    float y = kFirstRow - 44;
    for (const Line& line : kLines) {
        RectTransform* row = Place(std::string("Key ") + line.keys, p, {0, 1}, {0, 0.5f}, {0, y},
                                   {kKeysWidth, 40});
        Label(Place("Keys", &row->Owner(), {0, 1}, {0, 1}, {0, 0}, {kKeysWidth, 22}), line.keys, 18,
              Alignment::MIDDLE_LEFT, true, kInk, false);
        Label(Place("Does", &row->Owner(), {0, 1}, {0, 1}, {14, -20}, {kKeysWidth - 14, 20}), line.does, 17,
              Alignment::MIDDLE_LEFT, false, kInk, false);
        y -= 46;
    }
}

void BuildSettings(SceneObject& root) {
    WindowScreen(root);
    Backdrop(root);
    auto* window = root.AddComponent<SettingsWindowScript>();
    RectTransform* panel = WindowPanel(&root, SettingsWindowScript::kWideSize, "SETTINGS");
    window->Panel = panel;
    // Two columns from the panel's top-left corner: the settings, and the keys with Quit, which
    // stand beside the settings on a wide screen and under them on a tall one.
    SceneObject* p = &Place("Settings", &panel->Owner(), {0, 1}, {0, 1}, {0, 0}, {620, 560})->Owner();
    RectTransform* keys = Place("Keys", &panel->Owner(), {0, 1}, {0, 1}, {0, 0}, {kKeysWidth, 480});
    window->KeysColumn = keys;
    Settings& s = GameSettings();
    // A page can neither pace its frames nor quit: the browser does both.
    const bool browser = Storage::Kind() == HostKind::WEB;
    Rows rows{p, window};

    SettingSlider(rows, "MasterVolumeSlider", rows.Next("Volume"), 300, 0, 100, s.masterVolume, "");
    SettingSlider(rows, "MusicVolumeSlider", rows.Next("Music"), 300, 0, 100, s.musicVolume, "");
    SettingSlider(rows, "EffectsVolumeSlider", rows.Next("Effects"), 300, 0, 100, s.effectsVolume, "");
    const float sound = rows.Next("Sound");
    Toggle(rows, "MuteButton", kControls, sound, 120, "Mute", s.mute);
    Toggle(rows, "MuteInBackgroundButton", kControls + 128, sound, 240, "Mute when away", s.muteInBackground);
    Choices<WindowMode>(rows, rows.Next("Window"), 120, s.windowMode,
                        {{"WindowedButton", "Window", WindowMode::WINDOWED},
                         {"BorderlessButton", "Borderless", WindowMode::BORDERLESS},
                         {"FullscreenButton", "Full screen", WindowMode::FULLSCREEN}});
    if (browser) {
        Label(Place("PacingNote", p, {0, 1}, {0, 0.5f}, {kControls, rows.Next("Frames")}, {376, kRowHeight}),
              "The browser paces the frames", 20, Alignment::MIDDLE_LEFT, false, kInk, false);
    } else {
        Choices<bool>(rows, rows.Next("Vsync"), 88, s.vsync,
                      {{"VsyncOnButton", "On", true}, {"VsyncOffButton", "Off", false}});
        // The cap holds only without vsync, which paces the frames itself.
        Choices<int>(rows, rows.Next("Frame cap"), 88, s.frameCap,
                     {{"FrameCap30Button", "30", 30},
                      {"FrameCap60Button", "60", 60},
                      {"FrameCap120Button", "120", 120},
                      {"FrameCapNoneButton", "None", 0}},
                     [&s] { return !s.vsync; });
    }
    const float scale = rows.Next("Interface");
    // Automatic shows the size it gives now, which is also where leaving it starts from.
    const auto automatic = [] {
        return std::clamp(static_cast<int>(std::lround(Canvas::ScaleFactor() * 100)), Settings::kMinUiScale,
                          Settings::kMaxUiScale);
    };
    Choice(
        rows, "UiScaleAutoButton", kControls, scale, 88, "Auto", [&s] { return s.uiScale == 0; },
        [&s, automatic] { s.uiScale = s.uiScale == 0 ? automatic() : 0; });
    // The interface takes its new size once the slider is let go: resized under the finger, the
    // track would slide away from it.
    struct Pending {
        int value = 100;
        bool moved = false;
    };
    auto pending = std::make_shared<Pending>();
    rows.Refresh([pending, &s, automatic] {
        if (pending->moved && !Canvas::AnyPressHeld()) {
            s.uiScale = pending->value;
            pending->moved = false;
        }
        if (!pending->moved) pending->value = s.uiScale == 0 ? automatic() : s.uiScale;
    });
    SettingSlider(rows, "UiScaleSlider", scale, 190, Settings::kMinUiScale, Settings::kMaxUiScale, pending->value, "%",
                  kControls + 102)
        ->onValueChanged.Subscribe([pending](float) { pending->moved = true; });
    // Automatic says the size it gives, which on a small screen is under the slider's least.
    Text* shown = p->FindChild("UiScaleSliderValue")->GetComponent<Text>();
    rows.Refresh([shown, pending, &s] {
        if (s.uiScale == 0 && !pending->moved)
            shown->text = std::to_string(static_cast<int>(std::lround(Canvas::ScaleFactor() * 100))) + "%";
    });
    Choices<bool>(rows, rows.Next("Zoom to"), 160, s.zoomToCursor,
                  {{"ZoomToCentreButton", "View centre", false}, {"ZoomToCursorButton", "Pointer", true}});

    KeysList(&keys->Owner());
    if (!browser)
        LongButton("QuitButton", &keys->Owner(), {0, 1}, {kKeysWidth / 2, -526}, {220, 72}, "Quit", "Red")
            ->onClick.Subscribe(window, &SettingsWindowScript::OnClickQuit);
    CloseButton(&panel->Owner())->onClick.Subscribe(static_cast<WindowScript*>(window), &WindowScript::Close);
    window->Update();  // the first frame shows the settings as they are, laid out for the screen
    ShowAndHide(root);
}
}  // namespace

void RegisterSettingsTemplates() { Templates::Register("SettingsWindow", BuildSettings); }
