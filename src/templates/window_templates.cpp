// Window templates, built from the interface toolkit in the game's look: the overlays, the
// curtain, the result, the notices, the confirmation and the fading notice, and the pieces
// every window template shares.
// Canvas units: the design is 1280 x 720, and every window keeps within the middle 960 units.
#include "templates/window_templates.h"

#include <algorithm>
#include <string>

#include "data/items_collection.h"
#include "data/sprite_collection.h"
#include "host/scene_object.h"
#include "host/templates.h"
#include "scene/scene_manager.h"
#include "templates/services_templates.h"
#include "templates/ui_parts.h"
#include "windows/overlay_windows.h"
#include "windows/paused_window_script.h"
#include "windows/progress_panel_script.h"
#include "windows/window_script.h"

using namespace ui;

namespace {
// Each curtain half is half the canvas wide. On a canvas 720 units high, a 3.5 : 1 screen is 2520
// wide and a half 1260, so moving it 1400 takes it fully out of view.
constexpr float kCurtainTravel = 1400;  // canvas units: off any screen up to about 3.5 : 1
constexpr int kSwordMan = kSwordManId, kArcher = kArcherId;

// The first cell of a troop's idle picture facing the viewer: the troop's portrait.
RawImage* TroopPortrait(RectTransform* rt, int troopId) {
    // The picture is added before the lookup, so an unknown troop, or one without an idle sprite,
    // still gets a RawImage back, only without a texture. Callers never get null.
    auto* picture = rt->Owner().AddComponent<RawImage>();
    picture->raycastTarget = false;
    const auto item = Items::GetItem(troopId);
    // The last idle sprite is used. The empty() test has to come first, since back() on an empty
    // list is undefined.
    const SpriteCollection::SpriteData* sprite =
        item && !item->idleSprites.empty() ? Sprites::GetSprite(item->idleSprites.back()) : nullptr;
    if (!sprite) return picture;
    const SpriteCollection::TextureData& cell = sprite->GetTextureData(Common::Direction::BOTTOM);
    picture->texture = LoadTexture(cell.texture);
    // The max keeps a sheet with zero columns or rows from dividing by zero. With 4 columns and 8
    // rows, w is 0.25 and h is 0.125, so uvRect becomes {0, 0.875, 0.25, 1}: v runs upwards, which
    // makes this the top left cell.
    const float w = 1.0f / static_cast<float>(std::max(1, cell.numberOfColumns));
    const float h = 1.0f / static_cast<float>(std::max(1, cell.numberOfRows));
    picture->uvRect = {0, 1 - h, w, 1};
    return picture;
}

// --- Home overlay ---------------------------------------------------------------------

void BuildGameOverlay(SceneObject& root) {
    // Gives the root the full-screen rect that the anchors below are measured against, so it comes
    // before any widget.
    WindowScreen(root);
    auto* window = root.AddComponent<GameOverlayWindowScript>();
    window->modal = false;  // the HUD
    const auto panels = window->Slots();
    // Slots() yields the addresses of the window's panel fields, so its order must match
    // kResources and kResourceColours. The rows hang from the top right corner at y = -20, -70,
    // -120, -170 and -220; the fifth (i = 4) has no fill bar.
    for (int i = 0; i < 5; ++i)
        *panels[i] = ResourcePanel(&root, kResources[i], kResourceColours[i], i < 4, {1, 1},
                                   {-24, -20 - static_cast<float>(i) * (kBarHeight + kBarGap)});

    // The plate's left edge is at x 64, and its middle is at y -26 - 50 / 2 = -51. The star below
    // is centred on that same point, so it sits over the plate's left end; move the two together.
    RectTransform* plate = Place("LevelPlate", &root, {0, 1}, {0, 1}, {64, -26}, {200, 50});
    Picture(plate, "UI/Notice", 44);
    Label(Fill("Caption", &plate->Owner(), 38, 0, 12, 2), "Level", 22, Alignment::MIDDLE_LEFT);
    RectTransform* star = Place("Star", &root, {0, 1}, {0.5f, 0.5f}, {64, -51}, {84, 84});
    Picture(star, "UI/Star");
    window->Level = Label(Fill("Level", &star->Owner(), 0, 2, 0, 0), "0", 30, Alignment::MIDDLE_CENTER);

    // The handlers are bound to the window component on this same root, so buttons and window
    // belong to one object tree.
    RoundButton("AttackButton", &root, {0, 0}, {26, 30}, "UI/AttackButton", "Attack!")
        ->onClick.Subscribe(window, &GameOverlayWindowScript::OnClickAttackButton);
    // Under the level, clear of the selected item's options along the bottom.
    RoundButton("CommunityButton", &root, {0, 1}, {30, -96}, "UI/CommunityButton", "Friends", 96)
        ->onClick.Subscribe(ShowCommunityWindow);
    RoundButton("ShopButton", &root, {1, 0}, {-26, 30}, "UI/ShopButton", "Shop")
        ->onClick.Subscribe(window, &GameOverlayWindowScript::OnClickShopButton);
    // Shifted left from the shop button by one button's width plus a gap of 16, so a change of
    // kRoundButtonSize keeps the two apart.
    RoundButton("BankButton", &root, {1, 0}, {-26 - kRoundButtonSize - 16, 30}, "UI/BankButton", "Bank")
        ->onClick.Subscribe(window, &GameOverlayWindowScript::OnClickBankButton);
    // Under Friends, in the same column: clear of the bottom row and of the stocks on the right.
    RoundButton("SettingsButton", &root, {0, 1}, {30, -226}, "UI/SettingsButton", "Settings", 96)
        ->onClick.Subscribe(window, &GameOverlayWindowScript::OnClickSettingsButton);
    ShowAndHide(root);
}

// --- Attack overlay -------------------------------------------------------------------

Button* TroopButton(SceneObject* parent, const char* name, int troop, float x, Text*& counter,
                    Image*& choice) {
    // Builds one troop tile and hands back three things: the button as the result, so the caller
    // can subscribe to it, and the counter and choice through the references, which the attack
    // overlay points at its window's own fields.
    RectTransform* tile = Place(name, parent, {0, 0}, {0, 0}, {x, 24}, {120, 150});
    // The choice image is the tile's own background, not a separate mark laid over it, so whatever
    // changes it changes the whole tile.
    choice = Picture(tile, "UI/Tile", 40);
    auto* button = tile->Owner().AddComponent<Button>();
    button->pressedSprite = LoadTexture("UI/TilePressed");
    TroopPortrait(Fill("Portrait", &tile->Owner(), 10, 34, 10, 6), troop);
    counter = Label(Place("Counter", &tile->Owner(), {0.5f, 0}, {0.5f, 0}, {0, 8}, {100, 30}), "0x", 24,
                    Alignment::MIDDLE_CENTER);
    return button;
}

void BuildAttackOverlay(SceneObject& root) {
    WindowScreen(root);
    auto* window = root.AddComponent<AttackOverlayWindowScript>();
    window->modal = false;  // the HUD
    TroopButton(&root, "SwordManButton", kSwordMan, 24, window->SwordManCounter, window->SwordManChoice)
        ->onClick.Subscribe(window, &AttackOverlayWindowScript::OnClickSwordManButton);
    // The first tile starts at x 24 and is 120 wide, so starting this one at 156 leaves a gap of
    // 12. A wider tile needs this offset moved as well.
    TroopButton(&root, "ArcherButton", kArcher, 156, window->ArcherCounter, window->ArcherChoice)
        ->onClick.Subscribe(window, &AttackOverlayWindowScript::OnClickArcherButton);

    RectTransform* hint = Place("Hint", &root, {0.5f, 1}, {0.5f, 1}, {0, -20}, {520, 50});
    // The hint asks for a tap on the ground, so its plate lets the pointer through; otherwise a
    // tap on the plate would stop there.
    Picture(hint, "UI/Notice", 44)->raycastTarget = false;
    Label(Fill("Text", &hint->Owner(), 20, 2, 20, 0), "Tap the ground to send in a troop", 22,
          Alignment::MIDDLE_CENTER);

    RoundButton("HomeButton", &root, {0, 1}, {24, -24}, "UI/BackButton", "Home", 84)
        ->onClick.Subscribe(window, &AttackOverlayWindowScript::OnClickHomeGoButton);
    LongButton("NextButton", &root, {1, 0}, {-120, 60}, {200, 76}, "Next base", "Green")
        ->onClick.Subscribe(window, &AttackOverlayWindowScript::OnClickNextButton);
    ShowAndHide(root);
}

// --- Curtain --------------------------------------------------------------------------

void BuildCurtain(SceneObject& root) {
    WindowScreen(root);
    auto* curtain = root.AddComponent<SceneEnteringWindowScript>();
    curtain->modal = false;
    // The curtain only hides the swap; it takes no pointer, so the camera's frame goes on.
    const float cover = SceneEnteringWindowScript::kCoverSeconds;
    // The clip has two parts, closing until cover and opening until end, both timed by the window
    // class's constants, so the keys and the two events below stay in step.
    const float end = cover + SceneEnteringWindowScript::kRevealSeconds;
    auto clip = std::make_shared<AnimationClip>("show", end);
    for (const auto& [side, dir] : {std::pair{"Left", -1.0f}, std::pair{"Right", 1.0f}}) {
        // The child's name is also the name its animation track is given below, so the two must
        // stay the same.
        RectTransform* half = CreateUiObject(side, &root);
        half->Stretch(dir < 0 ? Vec2{0, 0} : Vec2{0.5f, 0}, dir < 0 ? Vec2{0.5f, 1} : Vec2{1, 1});
        auto* cloth = half->Owner().AddComponent<RawImage>();
        cloth->texture = LoadTexture("UI/Curtain");
        // Running u from 1 down to 0 flips the picture sideways, so one texture serves both halves
        // and their inner edges match.
        if (dir > 0) cloth->uvRect = {1, 0, 0, 1};  // the right half is the left one mirrored
        // Each half starts 1400 units out on its own side, reaches its place at cover, rests there
        // for 0.05 s and leaves again by end. The keys are in time order only while kRevealSeconds
        // is longer than that rest.
        clip->Track(AnimationClip::Property::ANCHORED_POSITION, side)
            .Key(0, {dir * kCurtainTravel, 0})
            .Key(cover, {0, 0}, Ease::EASE_OUT)
            .Key(cover + 0.05f, {0, 0})
            .Key(end, {dir * kCurtainTravel, 0}, Ease::EASE_IN);
    }
    auto* animator = root.AddComponent<Animator>();
    animator->AddClip(clip);
    animator->entryClip = "show";
    // Fires just as the halves meet. The short rest after it keeps the screen covered around the
    // swap; an earlier time would let the change be seen.
    animator->AddEvent("show", cover, curtain, &SceneEnteringWindowScript::IntermediateAction);
    // The curtain has no button, so this event at the clip's end is what closes it. Close belongs
    // to WindowScript, hence the cast.
    animator->AddEvent("show", end, static_cast<WindowScript*>(curtain), &WindowScript::Close);
}

// --- Result ---------------------------------------------------------------------------

// Taller than its content needs by the gap that keeps the troops row off the Return home button.
constexpr Vec2 kResultSize{620, 460};
// The caption and the troops' row are both placed from this value, so changing it moves them
// together.
constexpr float kTroopsUsedY = 4;  // the caption's middle, from the panel's; the troops' row under it
constexpr Color kResultOutline{0.24f, 0.07f, 0.03f, 1};

void BuildResult(SceneObject& root) {
    WindowScreen(root);
    auto* window = root.AddComponent<ResultWindowScript>();
    // The panel gets an empty title because the ribbon below takes its place and carries the
    // result text.
    RectTransform* panel = WindowPanel(&root, kResultSize, "");
    SceneObject* p = &panel->Owner();
    // Centred 4 units above the panel's top edge, the 96 high ribbon reaches 52 above the edge and
    // 44 below it.
    RectTransform* ribbon = Place("Title", p, {0.5f, 1}, {0.5f, 0.5f}, {0, 4}, {420, 96});
    Picture(ribbon, "UI/Ribbon", 60)->raycastTarget = false;
    window->ResultText =
        Label(Fill("ResultText", &ribbon->Owner(), 0, 24, 0, 0), "", 40, Alignment::MIDDLE_CENTER);
    // Light letters ringed in dark brown read on the red ribbon whatever the word's own colour.
    window->ResultText->outlineColor = kResultOutline;
    window->ResultText->outlineWidth = 2.5f;

    // Holds the addresses of the window's star fields, so the loop fills those fields directly.
    // The order is left, centre, right, as in names.
    Image** stars[] = {&window->StarLeft, &window->StarCentre, &window->StarRight};
    const char* names[] = {"StarLeft", "StarCentre", "StarRight"};
    for (int i = 0; i < 3; ++i) {
        // The middle star is larger and sits 10 units higher: the centres are at x -130, 0 and
        // 130, and at y -130, -120 and -130 from the panel's top.
        const float size = i == 1 ? 120.0f : 96.0f;
        *stars[i] = Picture(Place(names[i], p, {0.5f, 1}, {0.5f, 0.5f},
                                  {(i - 1) * 130.0f, i == 1 ? -120.0f : -130.0f}, {size, size}),
                            "UI/Star");
    }
    Label(Place("TroopsUsed", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, kTroopsUsedY}, {500, 32}), "Troops used", 24,
          Alignment::MIDDLE_CENTER, true, kInk, false);
    struct Used {
        const char* name;
        int troop;
        Text** counter;
        float x;
    };
    // Each entry carries the address of a window field, so the label made in the loop is stored in
    // the window even though the entry itself is const.
    for (const Used& u : {Used{"SwordMan", kSwordMan, &window->SwordManCounter, -90},
                          Used{"Archer", kArcher, &window->ArcherCounter, 90}}) {
        // The slot's middle is at 4 - 62 = -58 and it is 70 high, so it spans -93 to -23. The
        // caption above, 32 high around 4, ends at -12, which leaves 11 units between them.
        RectTransform* slot = Place(std::string(u.name) + "Used", p, {0.5f, 0.5f}, {0.5f, 0.5f},
                                    {u.x, kTroopsUsedY - 62}, {150, 70});
        TroopPortrait(Place("Portrait", &slot->Owner(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {64, 70}), u.troop);
        *u.counter = Label(Place("Counter", &slot->Owner(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {80, 40}), "0", 30,
                           Alignment::MIDDLE_LEFT, true, kInk, false);
    }
    LongButton("ReturnHomeButton", p, {0.5f, 0}, {0, 56}, {240, 76}, "Return home", "Green")
        ->onClick.Subscribe(window, &ResultWindowScript::OnClickReturnHomeButton);
    ShowAndHide(root);
}

// --- Builders busy ----------------------------------------------------------------------

void BuildBuildersBusy(SceneObject& root) {
    WindowScreen(root);
    auto* window = root.AddComponent<BuildersBusyWindowScript>();
    RectTransform* panel = WindowPanel(&root, {560, 260}, "BUILDERS");
    SceneObject* p = &panel->Owner();
    Text* text = Label(Place("Message", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {480, 80}),
                       "All builders are busy!\nWait until a building is finished.", 24,
                       Alignment::MIDDLE_CENTER, false, kInk, false);
    // The second sentence may be wider than the 480 unit label, so the text is allowed to break
    // there as well as at its own line break.
    text->wrap = true;
    // The close button and OK do the same thing: both call Close, which is WindowScript's own
    // method, hence the cast.
    CloseButton(p)->onClick.Subscribe(static_cast<WindowScript*>(window), &WindowScript::Close);
    LongButton("OkButton", p, {0.5f, 0}, {0, 52}, {180, 70}, "OK", "Green")
        ->onClick.Subscribe(static_cast<WindowScript*>(window), &WindowScript::Close);
    ShowAndHide(root);
}

// --- No space -------------------------------------------------------------------------

void BuildNoSpace(SceneObject& root) {
    WindowScreen(root);
    auto* window = root.AddComponent<NoSpaceWindowScript>();
    RectTransform* panel = WindowPanel(&root, {560, 260}, "NO SPACE");
    SceneObject* p = &panel->Owner();
    // Laid out like the builders' notice, but the text starts empty and the label is kept in the
    // window, so the wording can be written after the window is built.
    window->Message = Label(Place("Message", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {480, 80}), "", 24,
                            Alignment::MIDDLE_CENTER, false, kInk, false);
    window->Message->wrap = true;
    CloseButton(p)->onClick.Subscribe(static_cast<WindowScript*>(window), &WindowScript::Close);
    LongButton("OkButton", p, {0.5f, 0}, {0, 52}, {180, 70}, "OK", "Green")
        ->onClick.Subscribe(static_cast<WindowScript*>(window), &WindowScript::Close);
    ShowAndHide(root);
}

// --- Confirmation -----------------------------------------------------------------------

void BuildConfirm(SceneObject& root) {
    WindowScreen(root);
    // Added before the panel, so the veil is the earlier child and lies behind it.
    Backdrop(root);  // takes every press: only the two buttons answer while it asks
    auto* window = root.AddComponent<ConfirmWindowScript>();
    RectTransform* panel = WindowPanel(&root, {560, 250}, "");
    SceneObject* p = &panel->Owner();
    window->Message = Label(Place("Message", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 36}, {480, 90}), "", 28,
                            Alignment::MIDDLE_CENTER, true, kInk, false);
    window->Message->wrap = true;
    // The two buttons stand 126 to either side of the middle and are 210 wide, which leaves 42
    // units between them. There is no close button, so the answer has to be one of these.
    LongButton("CancelButton", p, {0.5f, 0}, {-126, 62}, {210, 76}, "Cancel")
        ->onClick.Subscribe(window, &ConfirmWindowScript::OnClickCancel);
    window->ConfirmButton = LongButton("ConfirmButton", p, {0.5f, 0}, {126, 62}, {210, 76}, "", "Red");
    window->ConfirmButton->onClick.Subscribe(window, &ConfirmWindowScript::OnClickConfirm);
    // Relies on LongButton making its caption the button's first child. If another child came
    // before it, ConfirmCaption would be null or point to the wrong text.
    window->ConfirmCaption = window->ConfirmButton->Owner().Child(0)->GetComponent<Text>();
    ShowAndHide(root);
}

// --- Fading notice -------------------------------------------------------------------------

void BuildToast(SceneObject& root) {
    WindowScreen(root);
    // Nothing in it catches the pointer: the notice only informs, play goes on under it.
    root.AddComponent<CanvasGroup>()->blocksRaycasts = false;
    auto* window = root.AddComponent<ToastWindowScript>();
    window->modal = false;
    // Low in the middle: under the shop's and the bank's prices, and between the buttons in the
    // bottom corners even on a portrait screen (which is 960 units wide).
    RectTransform* pill = Place("Notice", &root, {0.5f, 0}, {0.5f, 0.5f}, {0, 100}, {400, 56});
    Picture(pill, "UI/Notice", 44)->raycastTarget = false;
    window->Message = Label(Fill("Message", &pill->Owner(), 18, 2, 18, 0), "", 24, Alignment::MIDDLE_CENTER);
    // The label has 400 - 18 - 18 = 364 units of width, so a longer message is drawn smaller
    // instead of running past the plate.
    window->Message->shrinkToFit = true;

    using T = ToastWindowScript;
    // The moment the hold ends and the fade-out starts. Lifetime() has to be later than this, or
    // the last key would come before the one ahead of it.
    constexpr float shown = T::kFadeInSeconds + T::kHoldSeconds;
    auto clip = std::make_shared<AnimationClip>("show", T::Lifetime());
    // The track names no child, so it acts on the root, where the CanvasGroup fades the plate and
    // the message as one.
    clip->Track(AnimationClip::Property::ALPHA)
        .Key(0, 0.0f)
        .Key(T::kFadeInSeconds, 1.0f, Ease::EASE_OUT)
        .Key(shown, 1.0f)
        .Key(T::Lifetime(), 0.0f, Ease::EASE_IN);
    auto* animator = root.AddComponent<Animator>();
    animator->AddClip(clip);
    animator->entryClip = "show";
    // Closes the window once it has faded out; without this event it would stay open, unseen.
    animator->AddEvent("show", T::Lifetime(), static_cast<WindowScript*>(window), &WindowScript::Close);
}

// --- Paused -----------------------------------------------------------------------------

void BuildPaused(SceneObject& root) {
    WindowScreen(root);
    auto* window = root.AddComponent<PausedWindowScript>();
    // The veil is one button over the whole screen: the tap that lifts it reaches nothing under
    // it. Nothing in it is animated, since game time stands still while it shows.
    RectTransform* veil = Fill("GoOnButton", &root);
    veil->Owner().AddComponent<Image>()->color = {0.05f, 0.03f, 0.02f, 0.55f};
    auto* goOn = veil->Owner().AddComponent<Button>();
    // White as a tint changes nothing, so pressing the veil does not flash the whole screen.
    goOn->pressedColor = Color::White();
    goOn->onClick.Subscribe(static_cast<WindowScript*>(window), &WindowScript::Close);
    RectTransform* ribbon = Place("Title", &root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 50}, {440, 110});
    // The ribbon and the hint plate leave the pointer alone, so a tap on either still lands on the
    // button beneath them.
    Picture(ribbon, "UI/Ribbon", 60)->raycastTarget = false;
    Label(Fill("Text", &ribbon->Owner(), 0, 26, 0, 0), "Paused", 44, Alignment::MIDDLE_CENTER);
    RectTransform* hint = Place("Hint", &root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -46}, {360, 56});
    Picture(hint, "UI/Notice", 44)->raycastTarget = false;
    Label(Fill("Text", &hint->Owner(), 18, 2, 18, 0), "Tap to go on", 26, Alignment::MIDDLE_CENTER);
}
}  // namespace

// --- Shared pieces ------------------------------------------------------------------------

RectTransform* WindowScreen(SceneObject& root) {
    // Adds a rect and no graphic, which is why the root itself catches no pointer.
    auto* rect = root.AddComponent<RectTransform>();
    rect->Stretch();
    return rect;
}

void Backdrop(SceneObject& root) {
    // Unlike the decorative pictures, this image keeps its raycastTarget as it comes, and that is
    // how the veil takes the presses.
    auto* veil = Fill("Backdrop", &root)->Owner().AddComponent<Image>();
    veil->color = {0.05f, 0.03f, 0.02f, 0.45f};
}

ProgressPanelScript* ResourcePanel(SceneObject* parent, const std::string& resource, Color colour, bool hasBar,
                                   Vec2 anchor, Vec2 at, Vec2 size) {
    // The anchor serves as the pivot too, so `at` is the distance between matching corners: {1, 1}
    // with {-24, -20} puts the row's top right corner 24 left of and 20 below the parent's.
    RectTransform* row = Place(resource + "Info", parent, anchor, anchor, at, size);
    Picture(Fill("Frame", &row->Owner()), "UI/BarFrame", 18)->raycastTarget = false;
    auto* panel = row->Owner().AddComponent<ProgressPanelScript>();
    // A row without a bar gets neither Filler nor the capacity caption. The caption is written
    // once, and only if a SceneManager exists; no pointer to it is kept, so it does not follow a
    // later change of capacity.
    if (hasBar) {
        // Pivoted on its left edge, so a change of width moves only the right end. At the default
        // size it is 286 by 38, just inside the frame.
        RectTransform* fill =
            Place("Filler", &row->Owner(), {0, 0.5f}, {0, 0.5f}, {2, 0}, {size.x - 4, size.y - 2});
        Image* image = Picture(fill, "UI/BarFill", 18);
        image->color = colour;
        image->raycastTarget = false;
        panel->Filler = fill;
        if (const SceneManager* scene = SceneManager::instance)
            Label(Place("Capacity", &row->Owner(), {0, 0.5f}, {0, 0.5f}, {40, 0}, {130, 30}),
                  "max " + std::to_string(scene->CapacityOf(resource)), 16, Alignment::MIDDLE_LEFT, false,
                  {1, 1, 1, 0.9f});
    }
    panel->ValueLabel = Label(Place("Value", &row->Owner(), {1, 0.5f}, {1, 0.5f}, {-16, 1}, {size.x - 70, 34}),
                              "0", 22, Alignment::MIDDLE_RIGHT);
    panel->ValueLabel->shrinkToFit = true;
    // Centred 2 units inside the row's left edge, the 56 wide icon covers x -26 to 30, clear of
    // the capacity caption that starts at 40. It is added last, over the frame and the bar.
    Image* icon =
        Picture(Place("Icon", &row->Owner(), {0, 0.5f}, {0.5f, 0.5f}, {2, 0}, {56, 56}), IconOf(resource));
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    return panel;
}

std::shared_ptr<const Texture> ThumbOf(int itemId) {
    const auto item = Items::GetItem(itemId);
    // An unknown id and an entry without a thumb both give null, so callers must cope with having
    // no picture.
    return item && !item->thumb.empty() ? LoadTexture(item->thumb) : nullptr;
}

SceneObject* BuildLowStockIndicator(SceneObject* canvas, const char* name, const char* resource,
                                    const char* message, float y) {
    // Hangs from the middle of the canvas's top edge, so a negative y moves it down. It is 52
    // high; two indicators on one canvas need y values at least that far apart.
    RectTransform* notice = Place(name, canvas, {0.5f, 1}, {0.5f, 1}, {0, y}, {330, 52});
    Picture(notice, "UI/Notice", 44)->raycastTarget = false;
    // The icon spans x 5 to 55 from the left edge, and the text starts at 60.
    Picture(Place("Icon", &notice->Owner(), {0, 0.5f}, {0.5f, 0.5f}, {30, 0}, {50, 50}), IconOf(resource))
        ->preserveAspect = true;
    Label(Fill("Text", &notice->Owner(), 60, 2, 16, 0), message, 22, Alignment::MIDDLE_CENTER, true,
          {1, 0.55f, 0.45f, 1});
    // Hidden only once it is fully built. The caller keeps the returned object and shows it with
    // SetActive(true).
    notice->Owner().SetActive(false);
    return &notice->Owner();
}

// Hands over the builder functions under their names without calling them. A window is found by
// its exact name, so this has to run before the first one is opened, and a renamed key must change
// wherever it is asked for.
void RegisterWindowTemplates() {
    Templates::Register("GameOverlayWindow", BuildGameOverlay);
    Templates::Register("AttackOverlayWindow", BuildAttackOverlay);
    Templates::Register("SceneEnteringWindow", BuildCurtain);
    Templates::Register("ResultWindow", BuildResult);
    Templates::Register("BuildersBusyWindow", BuildBuildersBusy);
    Templates::Register("NoSpaceWindow", BuildNoSpace);
    Templates::Register("ConfirmWindow", BuildConfirm);
    Templates::Register("ToastWindow", BuildToast);
    Templates::Register("PausedWindow", BuildPaused);
    RegisterShopTemplates();
    RegisterItemWindowTemplates();
    RegisterSettingsTemplates();
}
