/*
 * Runs three overlay windows that hold almost no state of their own: clicks go to the UIManager
 * and SceneManager singletons, each checked for null first, and what is shown is read back from
 * the scene. The home overlay fills its resource panels once in Start; later stock changes reach
 * them through CollectResource. The level number and the lit troop button are instead read afresh
 * each frame. Each window puts itself in its static `instance` on Awake and takes itself out on
 * destruction.
 */
#include "windows/overlay_windows.h"

#include "host/engine.h"
#include "host/event_system.h"
#include "host/ui.h"
#include "scene/scene_manager.h"
#include "windows/item_options_window_script.h"
#include "windows/progress_panel_script.h"
#include "windows/ui_manager.h"

GameOverlayWindowScript* GameOverlayWindowScript::instance = nullptr;
AttackOverlayWindowScript* AttackOverlayWindowScript::instance = nullptr;
ResultWindowScript* ResultWindowScript::instance = nullptr;

namespace {
// Clears a window's instance when that window goes, and only then.
template <class T>
void Forget(T*& instance, T* window) {
    // If a newer window of the same type has already registered itself, the older one going must
    // leave that pointer alone.
    if (instance == window) instance = nullptr;
}

// The order matters because both setters redraw the panel: the flag decides whether the bar is
// drawn, and the maximum has to be in place before the value is measured against it. A capacity of
// 1000 and a stock of 250 fill a quarter of the bar.
void Configure(ProgressPanelScript* panel, bool hasMaxValue, int maxValue, int value) {
    if (!panel) return;
    panel->hasMaxValue = hasMaxValue;
    if (hasMaxValue) panel->SetMaxValue(static_cast<float>(maxValue));
    panel->SetValue(static_cast<float>(value));
}
}  // namespace

// --- Home overlay ----------------------------------------------------------------

void GameOverlayWindowScript::Awake() {
    if (SceneManager::instance) instance = this;
}

void GameOverlayWindowScript::OnDestroy() { Forget(instance, this); }

// The panels take their bar's full width in their own Awake and scale from it, so filling them has
// to come after that.
void GameOverlayWindowScript::Start() {
    const SceneManager* scene = SceneManager::instance;
    if (!scene) return;
    Configure(GoldInfo, true, scene->goldStorageCapacity, scene->numberOfGoldInStorage);
    Configure(ElixirInfo, true, scene->elixirStorageCapacity, scene->numberOfElixirInStorage);
    Configure(WaterInfo, true, scene->watertorageCapacity, scene->numberOfWaterInStorage);
    Configure(MoneyInfo, true, scene->moneyStorageCapacity, scene->numberOfMoneyInStorage);
    // Diamonds have no capacity: the 0 is not used and the panel shows a number only.
    Configure(DiamondInfo, false, 0, scene->numberOfDiamondsInStorage);
}

void GameOverlayWindowScript::Update() {
    // Integer division drops the remainder: 2500 gold shows 2, and anything under 1000 shows 0.
    if (Level && SceneManager::instance)
        Level->text = std::to_string(SceneManager::instance->numberOfGoldInStorage / 1000);
    AnswerKeys();
}

void GameOverlayWindowScript::AnswerKeys() {
    const Input& input = GameInput();
    if (EventSystem::current && EventSystem::current->IsModal()) return;
    if (input.GetKeyDown(Key::B))
        OnClickShopButton();
    else if (input.GetKeyDown(Key::DELETE) && ItemOptionsWindowScript::instance)
        // The options' own Remove: offered only for a building selected now, never the last
        // builder hut, and it asks first.
        ItemOptionsWindowScript::instance->OnClickRemoveButton();
}

void GameOverlayWindowScript::OnClickShopButton() {
    if (UIManager::instance) UIManager::instance->ShowShopWidow();
}

void GameOverlayWindowScript::OnClickAttackButton() {
    if (SceneManager::instance) SceneManager::instance->EnterAttackMode();
}

void GameOverlayWindowScript::OnClickBankButton() {
    if (UIManager::instance) UIManager::instance->ShowBankWidow();
}

void GameOverlayWindowScript::OnClickSettingsButton() {
    if (UIManager::instance) UIManager::instance->ShowSettingsWindow();
}

// `value` is the new total, not the amount gained. A panel at 100 given 250 moves by 150, more
// than the 120 counted singly, so it climbs 1.25 a frame and ends on exactly 250.
void GameOverlayWindowScript::CollectResource(const std::string& resourceType, int value) {
    if (ProgressPanelScript* panel = PanelOf(resourceType))
        panel->TweenValueChange(static_cast<float>(value));
}

// --- Attack overlay ----------------------------------------------------------------

void AttackOverlayWindowScript::Awake() { instance = this; }

void AttackOverlayWindowScript::OnDestroy() { Forget(instance, this); }

void AttackOverlayWindowScript::Update() {
    // The chosen troop's button stands out; the other is dimmed.
    const int chosen = SceneManager::instance ? SceneManager::instance->selectedUnit : 0;
    // Without a scene the choice falls back to 0, which lights the sword man.
    const Color lit = Color::White(), dim{0.55f, 0.55f, 0.55f, 1};
    if (SwordManChoice) SwordManChoice->color = chosen == 0 ? lit : dim;
    if (ArcherChoice) ArcherChoice->color = chosen == 1 ? lit : dim;
}

void AttackOverlayWindowScript::OnClickNextButton() {
    if (SceneManager::instance) SceneManager::instance->EnterAttackMode();
}

void AttackOverlayWindowScript::OnClickHomeGoButton() {
    if (SceneManager::instance) SceneManager::instance->EnterNormalMode();
}

// Only the index is stored; Update recolours both buttons from it.
void AttackOverlayWindowScript::OnClickSwordManButton() {
    if (SceneManager::instance) SceneManager::instance->selectedUnit = 0;
}

void AttackOverlayWindowScript::OnClickArcherButton() {
    if (SceneManager::instance) SceneManager::instance->selectedUnit = 1;
}

// --- Result ----------------------------------------------------------------------------

void ResultWindowScript::Awake() { instance = this; }

void ResultWindowScript::OnDestroy() { Forget(instance, this); }

void ResultWindowScript::SetData(bool victory, int swordManExpended, int archerExpended) {
    if (ResultText)
        ResultText->text = victory ? "<color=#FFF800FF>Victory</color>" : "<color=#FFE2DAFF>Defeat</color>";
    if (SwordManCounter) SwordManCounter->text = std::to_string(swordManExpended);
    if (ArcherCounter) ArcherCounter->text = std::to_string(archerExpended);
    // Defeat blackens the three stars; victory leaves them in the colours they already have.
    if (!victory)
        for (Image* star : {StarLeft, StarCentre, StarRight})
            if (star) star->color = {0, 0, 0, 1};
}

void ResultWindowScript::OnClickReturnHomeButton() {
    if (SceneManager::instance) SceneManager::instance->EnterNormalMode();
}
