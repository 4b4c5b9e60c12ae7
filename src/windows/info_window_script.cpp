// Filling the info window from the catalogue entry of the selected item.
#include "windows/info_window_script.h"

#include <cstdio>

#include "data/items_collection.h"
#include "data/utilities.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"

InfoWindowScript* InfoWindowScript::instance = nullptr;

void InfoItemCtrl::SetData(const std::string& property, const std::string& value) {
    // Either label may be absent from the template; the other is still filled.
    if (Property) Property->text = property;
    if (Value) Value->text = value;
}

void InfoWindowScript::Awake() {
    instance = this;
    // Init reads SceneManager::instance without a check, so it runs only once that exists.
    if (SceneManager::instance) Init();
}

void InfoWindowScript::OnDestroy() {
    // A newer window may already have taken over the pointer, so only the current holder clears
    // it.
    if (instance == this) instance = nullptr;
}

void InfoWindowScript::Init() {
    _baseItem = SceneManager::instance->selectedItem.Get();
    RenderInfo();
}

// For example, 1.5 gives "1.5" and 100 gives "100", but 12345678 has eight digits and turns into
// "1.234568e+07".
std::string InfoWindowScript::Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

// Rows are added and never cleared, so a second call would list everything twice. Without an item
// or its data, nothing is filled in.
void InfoWindowScript::RenderInfo() {
    const BaseItemScript* item = _baseItem.Get();
    if (!item || !item->itemData) return;
    const ItemsCollection::ItemData& e = *item->itemData;
    const ItemsCollection::Configuration& c = e.configuration;
    if (Title) Title->text = Utilities::DisplayName(e.name);
    if (ThumbImage) ThumbImage->texture = e.thumb.empty() ? nullptr : LoadTexture(e.thumb);

    // Build time and health are listed even at zero, while the other numbers need a value above
    // zero. A gridSize of 3 reads "3x3".
    if (!c.isCharacter) CreateInfoItem("Grid Size", std::to_string(e.gridSize) + "x" + std::to_string(e.gridSize));
    CreateInfoItem("Build Time", Number(c.buildTime) + "s");
    if (c.speed > 0) CreateInfoItem("Speed", Number(c.speed));
    if (c.attackRange > 0) CreateInfoItem("Attack Range", Number(c.attackRange));
    if (c.defenceRange > 0) CreateInfoItem("Defence Range", Number(c.defenceRange));
    CreateInfoItem("Health Points", Number(c.healthPoints));
    if (c.hitPoints > 0) CreateInfoItem("Hit Points", Number(c.hitPoints));
    if (c.productionRate > 0) {
        CreateInfoItem("Production Rate", Number(c.productionRate));
        CreateInfoItem("Product", c.product);
    }
}

void InfoWindowScript::CreateInfoItem(const std::string& property, const std::string& value) {
    // Without a panel no row is made.
    SceneObject* row = InfoPanel ? CreateInstance(InfoItem, InfoPanel, true) : nullptr;
    if (InfoItemCtrl* ctrl = row ? row->GetComponent<InfoItemCtrl>() : nullptr) ctrl->SetData(property, value);
}
