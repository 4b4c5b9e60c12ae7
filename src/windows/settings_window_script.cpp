// The settings window's life and its Quit.
#include "windows/settings_window_script.h"

#include <algorithm>

#include "host/engine.h"
#include "host/ui.h"

SettingsWindowScript* SettingsWindowScript::instance = nullptr;

void SettingsWindowScript::Awake() { instance = this; }

void SettingsWindowScript::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void SettingsWindowScript::Update() {
    for (const auto& refresh : refreshers) refresh();
    Fit();
}

void SettingsWindowScript::Fit() {
    if (!Panel || !KeysColumn) return;
    constexpr float kMargin = 100;  // canvas units kept clear round the panel (its ribbon, the close button)
    const Vec2 screen = Canvas::Size();
    const bool tall = screen.y - kMargin > kTallSize.y && screen.x < kWideSize.x + kMargin;
    const Vec2 size = tall ? kTallSize : kWideSize;
    Panel->sizeDelta = size;
    KeysColumn->anchoredPosition = tall ? kKeysUnder : kKeysBeside;
    // Laid out every frame but changed only when the screen did: a moved transform is redrawn.
    // A tall screen has the height to show the one column larger; a small one (or a large
    // interface) shrinks the panel until it fits.
    const float fit = std::min((screen.x - 20) / size.x, (screen.y - kMargin) / size.y);
    const float scale = std::clamp(fit, 0.3f, tall ? 1.5f : 1.0f);
    if (Panel->Owner().LocalScale() != Vec3{scale, scale, 1}) Panel->Owner().SetLocalScale({scale, scale, 1});
}

void SettingsWindowScript::OnClickQuit() { Engine::Current().quitAsked = true; }
