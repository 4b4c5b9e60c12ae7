#include "windows/progress_panel_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "host/ui.h"
#include "scene/scene_manager.h"

void ProgressPanelScript::Awake() {
    if (Filler) _fillerInitialSize = Filler->Width();
}

void ProgressPanelScript::SetMaxValue(float v) {
    _maxValue = v;
    UpdateComponents();
}

void ProgressPanelScript::SetValue(float v) {
    _value = v;
    UpdateComponents();
}

void ProgressPanelScript::UpdateComponents() {
    if (ValueLabel) ValueLabel->text = std::to_string(static_cast<int>(_value));
    // No capacity is an empty bar, not a division by zero.
    if (hasMaxValue) SetProgress(_maxValue > 0 ? _value / _maxValue * 100 : 0);
}

void ProgressPanelScript::SetProgress(float progress) {
    if (!Filler) return;
    const float p = std::isfinite(progress) ? std::clamp(progress, 0.0f, 100.0f) : 0.0f;
    Filler->SetWidth(_fillerInitialSize / 100 * p);
}

void ProgressPanelScript::TweenValueChange(float changedValue) {
    // A new change takes over from the count still running, so the panel ends on the latest value.
    if (_tween) StopRoutine(_tween);
    _tween = StartRoutine(Tween(changedValue));
}

Routine ProgressPanelScript::Tween(float changedValue) {
    const int oldValue = static_cast<int>(_value);
    const int target = static_cast<int>(changedValue);
    if (std::abs(target - oldValue) > kLongestCount) {
        // A large change is counted in equal steps over a fixed time, so +8000 shows in two
        // seconds rather than two minutes; the last step lands on the value itself.
        const float from = _value;
        for (int i = 1; i < kLongestCount; ++i) {
            co_await NextFrame();
            SetValue(from + (changedValue - from) * static_cast<float>(i) / kLongestCount);
        }
        co_await NextFrame();
    } else if (changedValue > static_cast<float>(oldValue)) {
        for (int i = oldValue; i < target; ++i) {
            co_await NextFrame();
            SetValue(value() + 1);
        }
    } else {
        for (int i = oldValue; i > target; --i) {
            co_await NextFrame();
            SetValue(value() - 1);
        }
    }
    SetValue(changedValue);
    _tween = {};
}

ProgressPanelScript* ResourcePanels::PanelOf(std::string_view r) const {
    return r == "gold"      ? GoldInfo
           : r == "elixir"  ? ElixirInfo
           : r == "water"   ? WaterInfo
           : r == "money"   ? MoneyInfo
           : r == "diamond" ? DiamondInfo
                            : nullptr;
}

void ResourcePanels::ShowStockNumbers() const {
    SceneManager* scene = SceneManager::instance;
    if (!scene) return;
    for (const char* resource : {"gold", "elixir", "water", "money", "diamond"}) {
        ProgressPanelScript* panel = PanelOf(resource);
        const int* stock = scene->StockOf(resource);
        if (!panel || !stock) continue;
        panel->hasMaxValue = false;
        panel->SetValue(static_cast<float>(*stock));
    }
}
