// Showing and hiding an item's overlays, and what each overlay does on its own.
#include "presentation/ui_script.h"

#include "data/utilities.h"
#include "host/engine.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"

namespace {
// Shows one overlay of a kind: made from its template when none is there.
template <class Overlay>
void Show(UIScript& ui, Ref<Overlay>& instance, const Template& overlay, bool isTrue) {
    if (isTrue) {
        if (instance) return;
        if (SceneObject* o = ui.ShowUI(overlay)) instance = o->GetComponent<Overlay>();
        return;
    }
    // The overlay's whole object goes, not just its component. Clearing the reference at once lets
    // a later show call in the same frame make a new overlay instead of keeping the one about to
    // go.
    if (Overlay* shown = instance.Get()) Destroy(&shown->Owner());
    instance = nullptr;
}

void DivideScale(SceneObject* o, float by) {
    // On an item scaled by 3, a part of scale 1 becomes 1/3 and so appears at its template size
    // again. A zero size leaves the scale as it is.
    if (o && by != 0) o->SetLocalScale(o->LocalScale() / by);
}

void SetText(TextMesh* label, const std::string& text) {
    if (label) label->text = text;
}
}  // namespace

// --- The holder ---------------------------------------------------------------

SceneObject* UIScript::ShowUI(const Template& overlay) {
    SceneObject* o = Utilities::CreateInstance(overlay, UIRoot, true);
    if (o) o->SetLocalPosition({0, 0, 0});
    return o;
}

void UIScript::ShowSelectionUI(bool isTrue) { Show(*this, selectionUIInstance, BaseItemSelectionUI, isTrue); }

void UIScript::ShowProgressUI(bool isTrue) { Show(*this, progressUIInstance, BaseItemProgressUI, isTrue); }

void UIScript::ShowEnergyBarUI(bool isTrue) { Show(*this, energyBarUIInstance, BaseItemEnergyBarUI, isTrue); }

void UIScript::ShowCollectNotificationUI(bool isTrue, const std::string& type) {
    // Read before Show, which fills the reference: afterwards a new notice could not be told from
    // an old one. Only a new notice gets its icon, so a repeated call with another type keeps the
    // first icon.
    const bool wasShown = static_cast<bool>(collectNotificationUIInstance);
    Show(*this, collectNotificationUIInstance, BaseItemCollectNotificationUI, isTrue);
    if (isTrue && !wasShown)
        if (auto* notice = collectNotificationUIInstance.Get()) notice->SetIcon(type);
}

// --- Selection marker ---------------------------------------------------------

void BaseItemSelectionUIScript::Start() {
    const BaseItemScript* item = GetComponentInParent<BaseItemScript>();
    if (!item) return;
    const Vec3 size = item->GetSize();
    for (SceneObject* o : {ArrowRight, ArrowLeft, ArrowTop, ArrowBottom, ItemInfoContainer}) DivideScale(o, size.x);
    const std::string name = item->itemData ? Utilities::DisplayName(item->itemData->name) : "";
    SetText(NameLabel, name);
    SetText(NameLabelShadow, name);
    SetText(LevelLabel, "Level 1");
    SetText(LevelLabelShadow, "Level 1");
    if (Grid) {
        // The scale undoes the item's own, so the size below counts in unscaled units: a 3 x 3
        // item gets a grid of scale 1/3 and size 3 x 3.
        DivideScale(&Grid->Owner(), size.x);
        Grid->size = {size.x, size.z};
    }
    // The grid starts hidden, so a ShowGrid(true) has to come after Start to last.
    ShowGrid(false);
}

void BaseItemSelectionUIScript::ShowGrid(bool isTrue) {
    if (Grid) Grid->Owner().SetActive(isTrue);
}

void BaseItemSelectionUIScript::SetGridColor(Color color) {
    if (!Grid) return;
    // Any colour other than these two leaves the sprite unchanged.
    if (color == kGreen) Grid->sprite = GridGreen;
    else if (color == kRed) Grid->sprite = GridRed;
}

// --- Build progress -----------------------------------------------------------

void BaseItemProgressUIScript::Start() {
    _baseItem = GetComponentInParent<BaseItemScript>();
    // The template's width stands for a full bar. It must be read before UpdateProgress first
    // overwrites it.
    if (ProgressFiller) _fillerFullLength = ProgressFiller->size.x;
    if (_baseItem) DivideScale(ProgressContainer, _baseItem->GetSize().x);
    Init();
}

void BaseItemProgressUIScript::Init() {
    // Without an item or its data the time is 0, and the next UpdateProgress closes the bar.
    _buildTime = _baseItem && _baseItem->itemData ? _baseItem->itemData->configuration.buildTime : 0;
    // A building put back with part of its time done shows that part done.
    const float now = static_cast<float>(GameClock().time);
    // With a construction start of 40 and a clock at 55, the bar opens with 15 seconds already
    // done; without a start it counts from now.
    _buildStartTime = _baseItem ? _baseItem->constructionStart.value_or(now) : now;
}

void BaseItemProgressUIScript::UpdateProgress() {
    // Also keeps a zero build time out of the division below.
    if (_buildTime <= 0) {
        OnFinishBuild();
        return;
    }
    const float e = static_cast<float>(GameClock().time) - _buildStartTime;
    const float f = e / _buildTime;
    if (ProgressFiller) {
        // 5 seconds into a 20 second build, f is 0.25 and the filler takes a quarter of its full
        // width; the height stays.
        _tempSize = {f * _fillerFullLength, ProgressFiller->size.y};
        ProgressFiller->size = _tempSize;
    }
    // The cast drops the fraction: 14.6 seconds left reads 14, and the last second reads 0.
    const std::string left = std::to_string(static_cast<int>(_buildTime - e));
    SetText(TimerLabel, left);
    SetText(TimerLabelShadow, left);
    // Comes last because finishing destroys this overlay.
    if (f >= 1) OnFinishBuild();
}

void BaseItemProgressUIScript::OnFinishBuild() {
    if (_baseItem)
        if (UIScript* ui = _baseItem->GetComponent<UIScript>()) {
            // Closing through the holder also clears its reference to this bar. Destroying the
            // object directly is left for a bar with no item or no holder.
            ui->ShowProgressUI(false);
            return;
        }
    Destroy(&Owner());
}

// --- Energy bar ---------------------------------------------------------------

void BaseItemEnergyBarUIScript::Awake() {
    _baseItem = GetComponentInParent<BaseItemScript>();
    if (!_baseItem) return;
    // SetProgress multiplies this width, so Awake must have run before the first call to it.
    if (ProgressFiller) _fillerFullLength = ProgressFiller->size.x;
    DivideScale(ProgressContainer, _baseItem->GetSize().x);
}

void BaseItemEnergyBarUIScript::SetProgress(float progress) {
    if (ProgressFiller) {
        _tempSize = {_fillerFullLength * progress, ProgressFiller->size.y};
        ProgressFiller->size = _tempSize;
    }
    // The bounds belong to the higher band: 0.8 is green, 0.79 and 0.5 are yellow, 0.49 is red.
    SetFillerColor(progress >= 0.8f ? kGreen : progress >= 0.5f ? kYellow : kRed);
}

void BaseItemEnergyBarUIScript::SetFillerColor(Color color) {
    if (ProgressFiller) ProgressFiller->color = color;
}

// --- Collect notice -----------------------------------------------------------

void BaseItemCollectNotificationUIScript::Awake() {
    _baseItem = GetComponentInParent<BaseItemScript>();
    if (_baseItem) DivideScale(Container, _baseItem->GetSize().x);
}

void BaseItemCollectNotificationUIScript::SetIcon(const std::string& type) {
    const std::pair<SceneObject*, const char*> icons[] = {
        {GoldIcon, "gold"}, {ElixirIcon, "elixir"}, {watercoolingIcon, "water"}, {moneyIcon, "money"}};
    // Every icon is set on each call, so the former one goes off as the new one comes on. The
    // match is exact, and an unknown type hides them all.
    for (auto [icon, name] : icons)
        if (icon) icon->SetActive(type == name);
}
