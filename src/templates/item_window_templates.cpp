// The windows of a selected item: its option buttons, its info window with a row
// template, and a barrack's troop training window with its queue tile. Canvas units;
// every window keeps within the middle 960 units.
#include <memory>
#include <string>
#include <utility>

#include "economy/training_script.h"
#include "host/scene_object.h"
#include "host/templates.h"
#include "templates/ui_parts.h"
#include "templates/window_templates.h"
#include "windows/info_window_script.h"
#include "windows/item_options_window_script.h"
#include "windows/progress_panel_script.h"
#include "windows/train_troops_window_script.h"
#include "windows/window_script.h"

using namespace ui;

namespace {

// --- Look -----------------------------------------------------------------------------
constexpr Vec2 kOptionCell{130, 150};
constexpr float kOptionButton = 108;
// The row sits between the home overlay's attack button and its bank button, which leave
// 556 units free with their middle 64 units left of the screen's, whatever the width. On a
// screen too narrow to leave a clear gap on each side (portrait), it stands in the middle
// above the bottom buttons instead.
constexpr float kOptionsX = -64, kOptionsGap = 6;
constexpr float kOptionsY = 18, kOptionsRaisedY = 196;  // the raised row clears the buttons' captions
constexpr float kOptionsClearance = 24;                 // from the attack and bank buttons
constexpr float kOptionsRowWidth = 4 * kOptionCell.x + 3 * kOptionsGap;
// How far in from the right side the bank button reaches (the shop's width and margins with it).
constexpr float kBottomButtonsReach = 26 + kRoundButtonSize + 16 + kRoundButtonSize;
constexpr float kOptionShow = 0.22f, kOptionHide = 0.08f;  // the hide fits in one step of the sequence
constexpr Vec2 kInfoSize{700, 500};
constexpr Vec2 kInfoRow{372, 38};
constexpr Vec2 kTrainingSize{920, 580};
constexpr Vec2 kQueueCell{118, 150};
constexpr float kQueueGap = 10;

// An image a script fills in.
Image* Blank(RectTransform* rt) {
    auto* image = rt->Owner().AddComponent<Image>();
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

// --- Item options -----------------------------------------------------------------------

std::shared_ptr<AnimationClip> OptionShow() {
    static const auto clip = [] {
        auto c = std::make_shared<AnimationClip>("show", kOptionShow);
        c->Track(AnimationClip::Property::SCALE).Key(0, 0.0f).Key(kOptionShow, 1.0f, Ease::BACK_OUT);
        c->Track(AnimationClip::Property::ALPHA).Key(0, 0.0f).Key(kOptionShow * 0.4f, 1.0f);
        return c;
    }();
    return clip;
}

std::shared_ptr<AnimationClip> OptionHide() {
    static const auto clip = [] {
        auto c = std::make_shared<AnimationClip>("hide", kOptionHide);
        c->Track(AnimationClip::Property::SCALE).Key(0, 1.0f).Key(kOptionHide, 0.0f, Ease::EASE_IN);
        c->Track(AnimationClip::Property::ALPHA).Key(0, 1.0f).Key(kOptionHide, 0.0f);
        return c;
    }();
    return clip;
}

// A cell of the row holding one round button; it pops in on "show" and out on "hide" and
// stays out of sight until its first "show".
SceneObject* OptionButton(SceneObject* row, const char* name, const char* art, const char* caption,
                          ItemOptionsWindowScript* window, void (ItemOptionsWindowScript::*onClick)()) {
    RectTransform* cell = CreateUiObject(std::string(name) + "Cell", row);
    cell->sizeDelta = kOptionCell;
    cell->Owner().SetLocalScale({0, 0, 1});
    cell->Owner().AddComponent<CanvasGroup>()->alpha = 0;
    auto* animator = cell->Owner().AddComponent<Animator>();
    animator->AddClip(OptionShow());
    animator->AddClip(OptionHide());
    RoundButton(name, &cell->Owner(), {0.5f, 1}, {0, 0}, art, caption, kOptionButton)->onClick.Subscribe(window,
                                                                                                         onClick);
    return &cell->Owner();
}

void BuildItemOptions(SceneObject& root) {
    WindowScreen(root);
    auto* window = root.AddComponent<ItemOptionsWindowScript>();
    window->modal = false;  // the HUD: the world stays in reach to pick another item
    RectTransform* row = Place("Buttons", &root, {0.5f, 0}, {0.5f, 0}, {kOptionsX, kOptionsY},
                               {kOptionsRowWidth, kOptionCell.y});
    window->Row = row;
    window->rowAt = {kOptionsX, kOptionsY};
    window->narrowRowAt = {0, kOptionsRaisedY};
    // From the middle: half the row, shifted by kOptionsX, then the gap, then the bank and shop buttons.
    window->rowFitsWidth = 2 * (kOptionsRowWidth / 2 + kOptionsX + kOptionsClearance + kBottomButtonsReach);
    auto* grid = row->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = kOptionCell;
    grid->spacing = {kOptionsGap, 0};
    grid->constraint = GridLayoutGroup::Constraint::FIXED_ROW_COUNT;
    grid->constraintCount = 1;
    grid->childAlignment = Alignment::MIDDLE_CENTER;
    SceneObject* r = &row->Owner();
    window->InfoButton =
        OptionButton(r, "InfoButton", "UI/InfoButton", "Info", window, &ItemOptionsWindowScript::OnClickInfoButton);
    window->UpgradeButton = OptionButton(r, "UpgradeButton", "UI/UpgradeButton", "Upgrade", window,
                                         &ItemOptionsWindowScript::OnClickUpgradeButton);
    window->TrainButton = OptionButton(r, "TrainButton", "UI/TrainButton", "Train", window,
                                       &ItemOptionsWindowScript::OnClickTrainButton);
    window->RemoveButton = OptionButton(r, "RemoveButton", "UI/RemoveButton", "Remove", window,
                                        &ItemOptionsWindowScript::OnClickRemoveButton);
}

// --- Info -------------------------------------------------------------------------------------

void BuildInfoItem(SceneObject& root) {
    root.AddComponent<RectTransform>()->sizeDelta = kInfoRow;
    Picture(root.GetComponent<RectTransform>(), "UI/Row", 24)->raycastTarget = false;
    auto* row = root.AddComponent<InfoItemCtrl>();
    row->Property = Label(Fill("Property", &root, 18, 0, 150, 0), "", 20, Alignment::MIDDLE_LEFT, false, kInk, false);
    row->Value = Label(Fill("Value", &root, 150, 0, 18, 0), "", 21, Alignment::MIDDLE_RIGHT, true, kInk, false);
    row->Value->shrinkToFit = true;
}

void BuildInfo(SceneObject& root) {
    WindowScreen(root);
    Backdrop(root);
    auto* window = root.AddComponent<InfoWindowScript>();
    window->InfoItem = Templates::Get("InfoItem");
    RectTransform* panel = WindowPanel(&root, kInfoSize, "");
    SceneObject* p = &panel->Owner();
    RectTransform* ribbon = Place("Title", p, {0.5f, 1}, {0.5f, 0.5f}, {0, 4}, {420, 90});
    Picture(ribbon, "UI/Ribbon", 60)->raycastTarget = false;
    window->Title = Label(Fill("Text", &ribbon->Owner(), 50, 22, 50, 0), "", 32, Alignment::MIDDLE_CENTER);
    window->Title->shrinkToFit = true;

    RectTransform* frame = Place("Picture", p, {0, 0.5f}, {0, 0.5f}, {34, -16}, {250, 250});
    Picture(frame, "UI/Row", 24)->raycastTarget = false;
    window->ThumbImage = Fill("Thumb", &frame->Owner(), 14, 14, 14, 14)->Owner().AddComponent<RawImage>();

    RectTransform* rows = Place("InfoPanel", p, {1, 0.5f}, {1, 0.5f}, {-34, -16}, {kInfoRow.x, 390});
    auto* grid = rows->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = kInfoRow;
    grid->spacing = {0, 5};
    grid->constraint = GridLayoutGroup::Constraint::FIXED_COLUMN_COUNT;
    grid->constraintCount = 1;
    grid->childAlignment = Alignment::MIDDLE_CENTER;
    window->InfoPanel = &rows->Owner();
    CloseButton(p)->onClick.Subscribe(static_cast<WindowScript*>(window), &WindowScript::Close);
    ShowAndHide(root);
}

// --- Troop training ---------------------------------------------------------------------------

void BuildQueueTile(SceneObject& root) {
    root.AddComponent<RectTransform>()->sizeDelta = kQueueCell;
    Picture(root.GetComponent<RectTransform>(), "UI/QueueSlot", 30);
    auto* tile = root.AddComponent<TrainingQueueTroopItemCtrl>();
    tile->SwordManThumb = ThumbOf(kSwordManId);
    tile->ArcherThumb = ThumbOf(kArcherId);
    tile->TroopImage = Blank(Fill("Troop", &root, 10, 34, 10, 10));
    tile->CountText = Label(Place("Count", &root, {0, 1}, {0, 1}, {12, -8}, {70, 34}), "", 26,
                            Alignment::UPPER_LEFT);
    // The countdown: a pill along the foot, shown on the first tile only.
    RectTransform* progress = Place("ProgressPanel", &root, {0.5f, 0}, {0.5f, 0}, {0, 4}, {110, 38});
    Picture(progress, "UI/Notice", 44)->raycastTarget = false;
    tile->TimeText = Label(Fill("Time", &progress->Owner(), 8, 2, 8, 0), "", 19, Alignment::MIDDLE_CENTER);
    tile->TimeText->shrinkToFit = true;
    tile->ProgressPanel = &progress->Owner();
    tile->ProgressPanel->SetActive(false);
    // How many ids of each troop the tile was given: kept for a look while debugging, not shown.
    SceneObject* tally = &CreateUiObject("Tally", &root)->Owner();
    tile->archerCountBu = Label(Fill("Archers", tally), "", 12, Alignment::LOWER_LEFT);
    tile->swordManCountBu = Label(Fill("SwordMen", tally), "", 12, Alignment::LOWER_RIGHT);
    tally->SetActive(false);
    RectTransform* remove = Place("RemoveTroopButton", &root, {1, 1}, {0.5f, 0.5f}, {-12, -12}, {40, 40});
    Picture(remove, "UI/MinusButton");
    auto* button = remove->Owner().AddComponent<Button>();
    button->pressedSprite = LoadTexture("UI/MinusButtonPressed");
    button->pressedColor = Color::White();
    button->onClick.Subscribe(tile, &TrainingQueueTroopItemCtrl::OnClickRemoveButton);
}

// An order button: the troop's picture and name, its three prices, and how many were
// ordered since the window opened.
Button* OrderButton(SceneObject* parent, const char* name, int troopId, const char* caption, float x,
                    Text*& captionLabel, Text*& ordered) {
    RectTransform* tile = Place(name, parent, {0.5f, 0}, {0.5f, 0}, {x, 30}, {250, 220});
    Picture(tile, "UI/Tile", 40);
    auto* button = tile->Owner().AddComponent<Button>();
    button->pressedSprite = LoadTexture("UI/TilePressed");
    button->pressedColor = Color::White();
    auto* picture = Blank(Place("Troop", &tile->Owner(), {0, 1}, {0, 1}, {10, -10}, {130, 140}));
    picture->sprite = ThumbOf(troopId);
    captionLabel = Label(Place("Name", &tile->Owner(), {0.5f, 0}, {0.5f, 0.5f}, {0, 62}, {220, 32}), caption, 24,
                         Alignment::MIDDLE_CENTER, true, kInk, false);
    ordered = Label(Place("Ordered", &tile->Owner(), {1, 1}, {1, 1}, {-18, -18}, {90, 40}), "0x", 30,
                    Alignment::MIDDLE_RIGHT);
    const TroopPrice price = TroopPrice::Of(troopId == kSwordManId ? "SwordMan" : "Archer");
    const std::pair<const char*, int> prices[] = {{"elixir", price.elixir}, {"water", price.water},
                                                  {"money", price.money}};
    for (int i = 0; i < 3; ++i) {
        RectTransform* cost = Place(std::string(prices[i].first) + "Price", &tile->Owner(), {0.5f, 0}, {0.5f, 0.5f},
                                    {(i - 1) * 72.0f, 28}, {70, 34});
        Picture(Place("Icon", &cost->Owner(), {0, 0.5f}, {0.5f, 0.5f}, {14, 0}, {32, 32}), IconOf(prices[i].first))
            ->preserveAspect = true;
        Label(Place("Amount", &cost->Owner(), {0, 0.5f}, {0, 0.5f}, {30, 0}, {40, 30}),
              std::to_string(prices[i].second), 20, Alignment::MIDDLE_LEFT, true, kInk, false);
    }
    return button;
}

void BuildTraining(SceneObject& root) {
    WindowScreen(root);
    Backdrop(root);
    auto* window = root.AddComponent<TrainTroopsWindowScript>();
    window->TrainingQueueTroopItem = Templates::Get("TrainingQueueTroopItem");
    RectTransform* panel = WindowPanel(&root, kTrainingSize, "TRAIN TROOPS");
    SceneObject* p = &panel->Owner();
    window->scene = p;

    const auto panels = window->Slots();
    constexpr float kPanelWidth = 140, kPanelGap = 36;  // room for each icon, which hangs off its panel
    for (int i = 0; i < 5; ++i)
        *panels[i] = ResourcePanel(p, kResources[i], kResourceColours[i], false, {0.5f, 1},
                                   {(i - 2) * (kPanelWidth + kPanelGap), -74}, {kPanelWidth, kBarHeight});

    // The queue: a sunk strip, the troop in training first.
    Label(Place("QueueCaption", p, {0, 1}, {0, 1}, {44, -110}, {400, 30}), "Training queue", 22,
          Alignment::MIDDLE_LEFT, true, kInk, false);
    RectTransform* strip = Place("Queue", p, {0.5f, 1}, {0.5f, 1}, {0, -140}, {840, kQueueCell.y + 20});
    Picture(strip, "UI/Row", 24)->raycastTarget = false;
    strip->Owner().AddComponent<RectMask>();
    RectTransform* queue = Fill("TrainingTroopsContainer", &strip->Owner(), 10, 10, 10, 10);
    auto* grid = queue->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = kQueueCell;
    grid->spacing = {kQueueGap, 0};
    grid->constraint = GridLayoutGroup::Constraint::FIXED_ROW_COUNT;
    grid->constraintCount = 1;
    grid->childAlignment = Alignment::MIDDLE_LEFT;
    window->TrainingTroopsContainer = &queue->Owner();

    OrderButton(p, "TrainSwordManButton", kSwordManId, "Sword man", -140, window->swordManCount,
                window->swordManCountBu)
        ->Bind(window, &TrainTroopsWindowScript::AddToTrainingQueue, kSwordManId);
    OrderButton(p, "TrainArcherButton", kArcherId, "Archer", 140, window->archerCount, window->archerCountBu)
        ->Bind(window, &TrainTroopsWindowScript::AddToTrainingQueue, kArcherId);
    CloseButton(p)->onClick.Subscribe(static_cast<WindowScript*>(window), &WindowScript::Close);
    ShowAndHide(root);
}
}  // namespace

void RegisterItemWindowTemplates() {
    Templates::Register("ItemOptionsWindow", BuildItemOptions);
    Templates::Register("InfoItem", BuildInfoItem);
    Templates::Register("InfoWindow", BuildInfo);
    Templates::Register("TrainingQueueTroopItem", BuildQueueTile);
    Templates::Register("TrainTroopsWindow", BuildTraining);
}
