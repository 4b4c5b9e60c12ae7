// A resource panel: a number in a label and, optionally, a bar filled in proportion to the
// number's share of a maximum. Used by the home overlay, the training window and the bank.
//
//   panel->hasMaxValue = true;  panel->SetMaxValue(10000);  panel->SetValue(150);
//   panel->TweenValueChange(250);   // counts up one unit a frame
//   panel->TweenValueChange(8250);  // a change over 120 units: 120 frames of equal steps
#pragma once

#include <array>
#include <string_view>

#include "host/component.h"
#include "host/object.h"
#include "host/routine.h"

class RectTransform;
class Text;

class ProgressPanelScript : public Component {
public:
    // Set in the template.
    RectTransform* Filler = nullptr;  // the bar's fill: its width changes, its height never
    Text* ValueLabel = nullptr;
    bool hasMaxValue = false;

    void Awake() override;

    float maxValue() const { return _maxValue; }
    void SetMaxValue(float v);
    float value() const { return _value; }
    void SetValue(float v);

    void UpdateComponents();
    // The bar's width as a percentage of its full width, kept within 0..100.
    void SetProgress(float progress);
    // The most frames a count takes: changes up to this many units count one unit a frame,
    // larger ones in this many equal steps.
    static constexpr int kLongestCount = 120;

    // Counts the shown value to `changedValue`, then sets it exactly; a count still running
    // gives way to the new one.
    void TweenValueChange(float changedValue);

private:
    Routine Tween(float changedValue);

    float _maxValue = 0;
    float _value = 0;
    float _fillerInitialSize = 0;
    RoutineHandle _tween;  // the count running now
};

// The five resource panels a window shows: the home overlay, the training window, the bank.
struct ResourcePanels {
    ProgressPanelScript *GoldInfo = nullptr, *ElixirInfo = nullptr, *WaterInfo = nullptr,
                        *MoneyInfo = nullptr, *DiamondInfo = nullptr;

    // The panel of a resource by name; null for any other name.
    ProgressPanelScript* PanelOf(std::string_view resource) const;
    // Every panel as a plain number (no bar) showing the stock as it is now.
    void ShowStockNumbers() const;
    // For a template to wire: the panels of gold, elixir, water, money and diamond, in that order.
    std::array<ProgressPanelScript**, 5> Slots() {
        return {&GoldInfo, &ElixirInfo, &WaterInfo, &MoneyInfo, &DiamondInfo};
    }
};
