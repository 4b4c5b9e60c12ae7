// The options window's show and hide sequences and what its buttons do.
#include "windows/item_options_window_script.h"

#include <string>

#include "data/data_base_manager.h"
#include "data/utilities.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "windows/ui_manager.h"

ItemOptionsWindowScript* ItemOptionsWindowScript::instance = nullptr;

namespace {
void Pull(SceneObject* button, const char* trigger) {
    if (Animator* animator = button ? button->GetComponent<Animator>() : nullptr) animator->SetTrigger(trigger);
}

bool IsLastBuilderHut(const BaseItemScript& item, const SceneManager& scene) {
    if (!item.HasName("BuilderHut")) return false;
    for (const BaseItemScript* other : scene.GetAllItems())
        if (other != &item && other->HasName("BuilderHut")) return false;
    return true;
}
}  // namespace

void ItemOptionsWindowScript::Awake() {
    PlaceRow();
    if (!SceneManager::instance) return;
    instance = this;
    _item = SceneManager::instance->selectedItem.Get();
    ShowOptions();
}

void ItemOptionsWindowScript::Update() { PlaceRow(); }

void ItemOptionsWindowScript::PlaceRow() {
    if (Row) Row->anchoredPosition = Canvas::Size().x >= rowFitsWidth ? rowAt : narrowRowAt;
}

void ItemOptionsWindowScript::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void ItemOptionsWindowScript::ShowOptions() { _showing = StartRoutine(ShowSequence()); }

void ItemOptionsWindowScript::HideOptions() {
    if (_hiding) return;  // deselection and a change of scene may both ask
    _hiding = true;
    StopRoutine(_showing);
    StartRoutine(HideSequence());
}

void ItemOptionsWindowScript::Close() { HideOptions(); }

Routine ItemOptionsWindowScript::ShowSequence() {
    const SceneManager* scene = SceneManager::instance;
    const BaseItemScript* item = scene ? scene->selectedItem.Get() : nullptr;
    if (item && item->HasName("Barrack")) haveTrainButton = true;
    haveInfoButton = haveUpgradeButton = true;
    haveRemoveButton = !(item && scene && IsLastBuilderHut(*item, *scene));
    const std::pair<SceneObject*, bool> buttons[] = {{InfoButton, haveInfoButton},
                                                     {UpgradeButton, haveUpgradeButton},
                                                     {TrainButton, haveTrainButton},
                                                     {RemoveButton, haveRemoveButton}};
    for (auto [button, offered] : buttons)
        if (button) button->SetActive(offered);

    // Remove, upgrade and info take their steps even when not offered: a button not offered
    // is inactive and stays out of sight, and the others keep their timing.
    Pull(RemoveButton, "show");
    co_await Wait(_waitTime);
    if (haveTrainButton) {
        Pull(TrainButton, "show");
        co_await Wait(_waitTime);
    }
    Pull(UpgradeButton, "show");
    co_await Wait(_waitTime);
    Pull(InfoButton, "show");
}

Routine ItemOptionsWindowScript::HideSequence() {
    const std::pair<SceneObject*, bool> buttons[] = {{InfoButton, haveInfoButton},
                                                     {UpgradeButton, haveUpgradeButton},
                                                     {TrainButton, haveTrainButton},
                                                     {RemoveButton, haveRemoveButton}};
    for (auto [button, offered] : buttons) {
        if (!offered) continue;
        Pull(button, "hide");
        co_await Wait(_waitTime);
    }
    WindowScript::Close();
}

BaseItemScript* ItemOptionsWindowScript::OptionsItem() const {
    const SceneManager* scene = SceneManager::instance;
    BaseItemScript* item = _item.Get();
    if (_hiding || !scene || !item || scene->selectedItem.Get() != item) return nullptr;
    return item;
}

// Every window these buttons open works on the scene's selected item; a button of options
// that are going (a tap on another building has just moved the selection) would open it for
// the wrong one: the training window of a gold mine, showing none of the barrack's orders.
void ItemOptionsWindowScript::OnClickInfoButton() {
    if (UIManager::instance && OptionsItem()) UIManager::instance->ShowInfoWindow();
}

void ItemOptionsWindowScript::OnClickUpgradeButton() {
    if (UIManager::instance && OptionsItem()) UIManager::instance->ShowShopWidow();
}

void ItemOptionsWindowScript::OnClickTrainButton() {
    const BaseItemScript* item = OptionsItem();
    if (UIManager::instance && item && item->HasName("Barrack")) UIManager::instance->ShowTrainTroopsWindow();
}

void ItemOptionsWindowScript::OnClickRemoveButton() {
    BaseItemScript* item = OptionsItem();
    UIManager* ui = UIManager::instance;
    if (!item || !haveRemoveButton || !ui) return;
    // Removing cannot be undone, and the button sits where a thumb reaches for the ground:
    // it only asks, and the confirmation does the removing.
    const std::string name = item->itemData ? Utilities::DisplayName(item->itemData->name) : "building";
    ui->ShowConfirmWindow("Remove the " + name + "?", "ConfirmRemoveButton", "Remove",
                          [target = Ref<BaseItemScript>(item)] { RemoveConfirmed(target.Get()); });
}

void ItemOptionsWindowScript::RemoveConfirmed(BaseItemScript* item) {
    SceneManager* scene = SceneManager::instance;
    // The item may have gone, or become the last builder hut, while the question was up.
    if (!item || !scene || item->Owner().IsDestroyQueued() || IsLastBuilderHut(*item, *scene)) return;
    if (UIManager::instance) UIManager::instance->HideItemOptions();
    if (DataBaseManager::instance) DataBaseManager::instance->RemoveItem(*item);
    scene->RemoveItem(item);
}
