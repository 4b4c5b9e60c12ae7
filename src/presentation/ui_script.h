// The overlays over an item: selection marker (arrows, name and level, placement grid),
// build progress bar with its countdown, energy bar, and the collect notice.
//
//   item->UI->ShowSelectionUI(true);                  // at most one of each kind
//   item->UI->ShowCollectNotificationUI(true, "gold");
//
// Overlays hang under the item's overlay root; the item is scaled by its footprint, so
// each overlay divides its parts' scale by the item's size to keep its template size.
#pragma once

#include <string>

#include "host/component.h"
#include "host/object.h"
#include "host/render.h"
#include "host/templates.h"

class BaseItemScript;
class SceneObject;

inline constexpr Color kGreen{0, 1, 0, 1};
inline constexpr Color kYellow{1, 0.92156863f, 0.015686275f, 1};
inline constexpr Color kRed{1, 0, 0, 1};

class BaseItemSelectionUIScript : public Component {
public:
    SceneObject *ArrowRight = nullptr, *ArrowLeft = nullptr, *ArrowTop = nullptr, *ArrowBottom = nullptr;
    SceneObject* ItemInfoContainer = nullptr;
    TextMesh *NameLabel = nullptr, *NameLabelShadow = nullptr, *LevelLabel = nullptr, *LevelLabelShadow = nullptr;
    SpriteRenderer* Grid = nullptr;
    std::shared_ptr<const Texture> GridGreen, GridRed;

    void Start() override;
    void ShowGrid(bool isTrue);
    void SetGridColor(Color color);
};

class BaseItemProgressUIScript : public Component {
public:
    SceneObject* ProgressContainer = nullptr;
    TextMesh *TimerLabel = nullptr, *TimerLabelShadow = nullptr;
    SpriteRenderer* ProgressFiller = nullptr;

    void Start() override;
    void Update() override { UpdateProgress(); }
    void Init();
    void UpdateProgress();
    void OnFinishBuild();

private:
    BaseItemScript* _baseItem = nullptr;
    float _buildTime = 0;
    float _buildStartTime = 0;
    float _fillerFullLength = 0;
    Vec2 _tempSize{};
};

class BaseItemEnergyBarUIScript : public Component {
public:
    SceneObject* ProgressContainer = nullptr;
    SpriteRenderer* ProgressFiller = nullptr;

    void Awake() override;
    void SetProgress(float progress);
    void SetFillerColor(Color color);

private:
    BaseItemScript* _baseItem = nullptr;
    float _fillerFullLength = 0;
    Vec2 _tempSize{};
};

class BaseItemCollectNotificationUIScript : public Component {
public:
    SceneObject* Container = nullptr;
    SceneObject *GoldIcon = nullptr, *ElixirIcon = nullptr, *moneyIcon = nullptr, *watercoolingIcon = nullptr;

    void Awake() override;
    void SetIcon(const std::string& type);

private:
    BaseItemScript* _baseItem = nullptr;
};

class UIScript : public Component {
public:
    // Set in the item template.
    Template BaseItemSelectionUI, BaseItemProgressUI, BaseItemEnergyBarUI, BaseItemCollectNotificationUI;
    SceneObject* UIRoot = nullptr;

    Ref<BaseItemSelectionUIScript> selectionUIInstance;
    Ref<BaseItemProgressUIScript> progressUIInstance;
    Ref<BaseItemEnergyBarUIScript> energyBarUIInstance;
    Ref<BaseItemCollectNotificationUIScript> collectNotificationUIInstance;

    void SetData(BaseItemScript* baseItem) { _baseItem = baseItem; }
    SceneObject* ShowUI(const Template& overlay);
    void ShowSelectionUI(bool isTrue);
    void ShowProgressUI(bool isTrue);
    void ShowEnergyBarUI(bool isTrue);
    void ShowCollectNotificationUI(bool isTrue, const std::string& type);

private:
    BaseItemScript* _baseItem = nullptr;
};
