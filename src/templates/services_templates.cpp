// The services' place in the game: the ad corner in the world, the community window, and the
// local providers' screens, built from the shared window parts.
#include "templates/services_templates.h"

#include <string>

#include "host/render.h"
#include "host/scene_object.h"
#include "host/templates.h"
#include "presentation/sound_manager.h"
#include "services/ads_controller.h"
#include "services/game_services_controller.h"
#include "services/game_services_script.h"
#include "services/manager_script.h"
#include "services/service_screens.h"
#include "services/services_manager.h"
#include "services/social_network_script.h"
#include "services/ui_script1.h"
#include "templates/ui_parts.h"
#include "windows/ui_manager.h"
#include "windows/window_script.h"

using namespace ui;

namespace {

// --- The ad corner -----------------------------------------------------------------------

// Billboards stand in the same draw queue as the items' pictures, so that they sort with them
// by distance; the ad's words lie on the ground under everything that stands.
constexpr int kBillboardQueue = 3200;
// Lower than the billboards' 3200, which puts the words on the ground before the boards in the
// drawing order; the error text at 3300 comes after them.
constexpr int kGroundTextQueue = 1500;
constexpr int kErrorTextQueue = 3300;
// Along each near edge of the ground, a row of three boards just inside it, facing out; odd
// numbers along the x edge, even ones along the z edge, the first two nearest the corner.
constexpr float kEdgeInset = 0.6f;
// Distances from the corner along an edge, 3.8 units apart. Both edges use the same three, so the
// two rows mirror each other.
constexpr float kBoardCentres[] = {2.7f, 6.5f, 10.3f};
const Vec3 kGroundTextPosition{8.2f, 0.1f, 8.2f};
// Half way between the boards' two directions, 0 and 90 degrees; the text's position has equal x
// and z to match.
constexpr float kGroundTextYaw = 45;  // reads across the screen
constexpr float kGroundTextScale = 3.2f;

// `foot` is the point on the ground under the board. The board object itself is scaled to the size
// of the face, so whatever hangs off it has to give its position and scale as fractions of the
// face.
void BuildBillboard(SceneObject* corner, int number, Vec3 foot, float yaw) {
    using namespace billboard;
    SceneObject* board = SceneObject::Create("Billboard" + std::to_string(number), corner);
    // The object's origin is the middle of the face, hence half the face's height on top of the
    // gap beneath it.
    board->SetLocalPosition(foot + Vec3{0, kFaceBottom + kFaceHeight / 2, 0});
    board->SetLocalRotation(Quat::Euler(0, yaw, 0));
    board->SetLocalScale({kFaceWidth, kFaceHeight, 1});
    // Each face has a material of its own: the ad changes its picture alone.
    board->AddComponent<QuadRenderer>()->material =
        std::make_shared<Material>(Material{LoadTexture("Sprites/BillboardBlank"), kBillboardQueue});
    // The frame and posts, a little behind the face, from the ground up.
    SceneObject* frame = SceneObject::Create("Frame", board);
    // The frame's middle belongs kFrameHeight / 2 above the ground, but positions here count from
    // the face's middle and are multiplied by the board's scale. So the difference is taken first,
    // then divided by the face's height. For instance, a frame 4 high behind a face 2 high that
    // starts at 1.5 gives (2 - 2.5) / 2 = -0.25. The depth needs no division, since the board's z
    // scale is 1.
    frame->SetLocalPosition({0, (kFrameHeight / 2 - (kFaceBottom + kFaceHeight / 2)) / kFaceHeight, 0.03f});
    frame->SetLocalScale({kFrameWidth / kFaceWidth, kFrameHeight / kFaceHeight, 1});
    // Made on the first call and shared by every frame after that, since the frames all look
    // alike. A change to it would show on all of them.
    static const auto frameMaterial =
        std::make_shared<Material>(Material{LoadTexture("Sprites/BillboardFrame"), kBillboardQueue});
    frame->AddComponent<QuadRenderer>()->material = frameMaterial;
}

// Sets up the ad controller with its two text materials and the place of the ground text, then
// hangs the six boards off the same corner object. The boards are named "Billboard1" to
// "Billboard6".
void BuildAdCorner(SceneObject& corner) {
    auto* ads = corner.AddComponent<AdsController>();
    ads->GroundTextMaterial =
        std::make_shared<Material>(Material{nullptr, kGroundTextQueue, {1, 0.97f, 0.84f, 0.92f}});
    ads->ErrorTextMaterial =
        std::make_shared<Material>(Material{nullptr, kErrorTextQueue, {0.78f, 0.12f, 0.08f, 1}});
    ads->GroundTextPosition = kGroundTextPosition;
    ads->GroundTextYaw = kGroundTextYaw;
    ads->GroundTextScale = kGroundTextScale;
    for (int i = 0; i < 3; ++i) {
        // The first turn makes boards 1 and 2 at 2.7 from the corner, the last one 5 and 6 at
        // 10.3. The second call swaps x and z and adds a quarter turn.
        BuildBillboard(&corner, 2 * i + 1, {kBoardCentres[i], 0, kEdgeInset}, 0);   // faces -z
        BuildBillboard(&corner, 2 * i + 2, {kEdgeInset, 0, kBoardCentres[i]}, 90);  // faces -x
    }
}

// --- Community window ---------------------------------------------------------------------

constexpr Vec2 kWindowSize{940, 610};
// Three columns and two gaps take 3 * 270 + 2 * 30 = 870 of the window's 940 units, which leaves
// 35 on each side. Widen one and the window has to grow too.
constexpr float kColumnWidth = 270, kColumnGap = 30;
constexpr Vec2 kButtonSize{250, 58};
// A button's height of 58 and a gap of 8.
constexpr float kButtonStep = 66;

// Places a page by its index, 0 to 2, counted from the middle column: the x offsets come out as
// -300, 0 and 300. The returned column is where the caller adds the page's scripts and buttons.
RectTransform* Column(SceneObject* panel, const char* name, int index, const std::string& heading) {
    const float x = (static_cast<float>(index) - 1) * (kColumnWidth + kColumnGap);
    RectTransform* column = Place(name, panel, {0.5f, 1}, {0.5f, 1}, {x, -78}, {kColumnWidth, 500});
    Label(Place("Heading", &column->Owner(), {0.5f, 1}, {0.5f, 1}, {0, 0}, {kColumnWidth, 40}), heading, 28,
          Alignment::MIDDLE_CENTER, true, kInk, false);
    return column;
}

// A button of a column, `row` steps under the heading.
Button* ColumnButton(RectTransform* column, const char* name, float row, const std::string& caption,
                     const std::string& style = "", float width = kButtonSize.x, float x = 0) {
    // Row 0 lies at -70 and row 4 at -70 - 4 * 66 = -334. `row` is a float so that a page can push
    // its buttons down by part of a step to make room above them.
    return LongButton(name, &column->Owner(), {0.5f, 1}, {x, -70 - row * kButtonStep}, {width, kButtonSize.y},
                      caption, style);
}

// The script sits on the column object, and the buttons call it directly. Its answers about
// friends go to the text box at the foot, which is handed over as FriendsText.
void BuildFriendsColumn(SceneObject* panel) {
    RectTransform* column = Column(panel, "FriendsPage", 0, "Friends");
    auto* social = column->Owner().AddComponent<SocialNetworkScript>();
    // Log in and Log out share row 0. At 120 wide and 65 off the middle they leave a gap of 10 and
    // together span 250, the width of the full buttons below.
    ColumnButton(column, "LoginButton", 0, "Log in", "Blue", 120, -65)
        ->onClick.Subscribe(social, &SocialNetworkScript::SocialLogin);
    ColumnButton(column, "LogoutButton", 0, "Log out", "", 120, 65)
        ->onClick.Subscribe(social, &SocialNetworkScript::SocialLogout);
    ColumnButton(column, "ShareButton", 1, "Share")
        ->onClick.Subscribe(social, &SocialNetworkScript::SocialShare);
    ColumnButton(column, "InviteButton", 2, "Invite friends")
        ->onClick.Subscribe(social, &SocialNetworkScript::SocialInvite);
    ColumnButton(column, "RequestButton", 3, "Send a request")
        ->onClick.Subscribe(social, &SocialNetworkScript::SocialGameRequest);
    ColumnButton(column, "FriendsButton", 4, "Friends who play", "Green")
        ->onClick.Subscribe(social, &SocialNetworkScript::GetFriendsPlayingThisGame);
    // Half a step past row 4 puts the top of the box at -70 - 297 = -367.
    RectTransform* box = Place("FriendsBox", &column->Owner(), {0.5f, 1}, {0.5f, 1},
                               {0, -70 - 4.5f * kButtonStep}, {kColumnWidth, 150});
    Picture(box, "UI/Notice", 44)->raycastTarget = false;
    social->FriendsText = Label(Fill("FriendsText", &box->Owner(), 18, 10, 18, 10),
                                "Log in, then see which\nfriends play.", 20, Alignment::UPPER_LEFT, false);
}

// Two scripts share this column. The controller handles signing in, the leaderboard and posting,
// and writes to the status line; the achievement buttons go through static functions of
// GameServicesScript, so no pointer to that component is kept.
void BuildGuildColumn(SceneObject* panel) {
    RectTransform* column = Column(panel, "GuildPage", 1, "Guild");
    column->Owner().AddComponent<GameServicesScript>();
    auto* controller = column->Owner().AddComponent<GameServicesController>();
    Text* status =
        Label(Place("SignInStatus", &column->Owner(), {0.5f, 1}, {0.5f, 1}, {0, -44}, {kColumnWidth, 34}),
              "Signing in...", 20, Alignment::MIDDLE_CENTER, true, kInk, false);
    status->shrinkToFit = true;
    controller->mainText = status;
    // The achievement ids are read once, while the window is being built. Without a services
    // manager or its game services settings both ids are empty, and the buttons are still made.
    const auto* settings = ServicesManager::instance ? &ServicesManager::instance->settings : nullptr;
    const std::string unlock =
        settings && settings->gameServices ? settings->gameServices->unlockAchievement : "";
    const std::string increment =
        settings && settings->gameServices ? settings->gameServices->incrementAchievement : "";
    // The half step leaves room for the status line under the heading: the first button lies at
    // -70 - 33 = -103 and the sixth at -433.
    auto row = [&](const char* name, float at, const char* caption, const char* style = "") {
        return ColumnButton(column, name, at + 0.5f, caption, style);
    };
    row("SignInButton", 0, "Sign in", "Blue")
        ->onClick.Subscribe(controller, &GameServicesController::AuthenticateUser);
    row("LeaderboardButton", 1, "Gold leaderboard")
        ->onClick.Subscribe(controller, &GameServicesController::ShowLeaderboardUI);
    row("PostScoreButton", 2, "Post my gold", "Green")
        ->Bind(controller, &GameServicesController::PostToLeaderboard, int64_t{0});
    row("GuildAchievementsButton", 3, "Achievements")->onClick.Subscribe([] {
        GameServicesScript::ShowAchievementsUI();
    });
    // The id is captured by copy because the local string is gone by the time the button is
    // pressed. The same holds for the next button.
    row("UnlockButton", 4, "Raise the banner")->onClick.Subscribe([unlock] {
        GameServicesScript::UnlockAchievement(unlock);
    });
    row("StepButton", 5, "Drill the troops")->onClick.Subscribe([increment] {
        GameServicesScript::IncrementAchievement(increment, 1);
    });
}

// The counter's script gets the big number on the plate as its text, and the buttons below call
// into that script. Restart is the exception: it goes through the confirm window first.
void BuildPointsColumn(SceneObject* panel) {
    RectTransform* column = Column(panel, "PointsPanel", 2, "Points");
    column->Owner().AddComponent<ManagerScript>();
    auto* points = column->Owner().AddComponent<UIScript1>();
    RectTransform* plate = Place("PointsPlate", &column->Owner(), {0.5f, 1}, {0.5f, 1}, {0, -48}, {180, 92});
    Picture(plate, "UI/Notice", 44)->raycastTarget = false;
    points->pointsTxt =
        Label(Fill("PointsText", &plate->Owner(), 10, 6, 10, 4), "0", 60, Alignment::MIDDLE_CENTER);
    // The plate reaches from -48 down to -140, so the rows begin 1.6 steps down, at -175.6. The
    // fourth lies at -373.6.
    auto row = [&](const char* name, float at, const char* caption, const char* style = "") {
        return ColumnButton(column, name, at + 1.6f, caption, style);
    };
    row("GetPointButton", 0, "Get a point", "Green")->onClick.Subscribe(points, &UIScript1::GetPoint);
    // A restart sends the score off and cannot be taken back: it asks first.
    row("RestartButton", 1, "Restart", "Red")->onClick.Subscribe([] {
        // Without a window manager there is nothing to ask with, so the press is dropped and no
        // restart takes place.
        if (!UIManager::instance) return;
        UIManager::instance->ShowConfirmWindow("Restart and post your gold to the leaderboard?",
                                               "ConfirmRestartButton", "Restart", [] {
                                                   // Runs only once the player confirms, which may be
                                                   // long after the press. It therefore looks the
                                                   // script up again and checks it, where a captured
                                                   // `points` could be left pointing at a closed
                                                   // window's script.
                                                   if (UIScript1::Instance) UIScript1::Instance->Restart();
                                               });
    });
    row("PointsAchievementsButton", 2, "Achievements")
        ->onClick.Subscribe(points, &UIScript1::ShowAchievements);
    row("PointsLeaderboardsButton", 3, "Leaderboards")
        ->onClick.Subscribe(points, &UIScript1::ShowLeaderboards);
}

// Builds the panel, then lets each page fill its own third of it. The pages share no data here, so
// one can be changed or dropped without touching the others, apart from the index that sets its
// place.
void BuildCommunityWindow(SceneObject& root) {
    root.AddComponent<RectTransform>()->Stretch();
    auto* window = root.AddComponent<WindowScript>();  // the pages carry the logic
    RectTransform* panel = WindowPanel(&root, kWindowSize, "COMMUNITY");
    BuildFriendsColumn(&panel->Owner());
    BuildGuildColumn(&panel->Owner());
    BuildPointsColumn(&panel->Owner());
    CloseButton(&panel->Owner())->onClick.Subscribe(window, &WindowScript::Close);
    ShowAndHide(root);
}

// --- The local providers' screens -----------------------------------------------------------

// The whole screen dimmed: it takes every press, so nothing under a screen can be reached,
// by the pointer or by name.
SceneObject* ScreenRoot(SceneObject& root) {
    root.AddComponent<RectTransform>()->Stretch();
    root.AddComponent<ModalLayer>();
    RectTransform* dim = Fill("Dim", &root);
    // Unlike the decorative pictures, this image does not have raycastTarget switched off: taking
    // the presses is its job.
    dim->Owner().AddComponent<Image>()->color = {0.05f, 0.07f, 0.1f, 0.6f};
    return &root;
}

// Renames the object after CloseButton has made it, so that each screen's close button answers to
// a name of its own.
Button* NamedCloseButton(SceneObject* panel, const char* name) {
    Button* close = CloseButton(panel);
    close->Owner().name = name;
    return close;
}

// One dialog serves for different messages: title, body and the confirm button's caption are
// created empty and handed to the script to fill in. Only the cancel caption is fixed.
void BuildServiceDialog(SceneObject& root) {
    ScreenRoot(root);
    auto* dialog = root.AddComponent<ServiceDialogScript>();
    RectTransform* panel = Place("Panel", &root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {620, 360});
    Picture(panel, "UI/Panel", 44);
    SceneObject* p = &panel->Owner();
    RectTransform* ribbon = Place("Title", p, {0.5f, 1}, {0.5f, 0.5f}, {0, 4}, {400, 90});
    Picture(ribbon, "UI/Ribbon", 60)->raycastTarget = false;
    dialog->Title = Label(Fill("Text", &ribbon->Owner(), 20, 22, 20, 0), "", 32, Alignment::MIDDLE_CENTER);
    dialog->Title->shrinkToFit = true;
    dialog->Body = Label(Place("Body", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 22}, {540, 170}), "", 22,
                         Alignment::MIDDLE_CENTER, false, kInk, false);
    dialog->Body->wrap = true;
    // The two buttons stand 120 to either side of the middle and are 210 wide, which leaves 30
    // between them.
    Button* confirm = LongButton("ServiceConfirmButton", p, {0.5f, 0}, {120, 58}, {210, 70}, "", "Green");
    confirm->onClick.Subscribe(dialog, &ServiceDialogScript::OnClickConfirm);
    // Depends on LongButton giving its button a child called "Caption" that has a Text. The result
    // is used unchecked, so a renamed child would crash here.
    dialog->ConfirmCaption = confirm->Owner().FindChild("Caption")->GetComponent<Text>();
    LongButton("ServiceCancelButton", p, {0.5f, 0}, {-120, 58}, {210, 70}, "Cancel", "Red")
        ->onClick.Subscribe(dialog, &ServiceDialogScript::OnClickCancel);
}

// One line of the achievements list. Its size is repeated as the cell size of the list's grid in
// BuildAchievementsScreen; change the two together.
void BuildAchievementRow(SceneObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    rect->sizeDelta = {560, 84};
    Picture(Fill("Card", &root), "UI/Tile", 40)->raycastTarget = false;
    auto* row = root.AddComponent<AchievementRowScript>();
    // Starts out as the empty star. The script keeps the image itself, so the picture can be
    // changed for each achievement.
    row->Star = Picture(Place("Star", &root, {0, 0.5f}, {0.5f, 0.5f}, {46, 2}, {62, 62}), "UI/StarEmpty");
    row->Star->raycastTarget = false;
    row->Name = Label(Place("Name", &root, {0, 1}, {0, 1}, {88, -12}, {320, 32}), "", 24,
                      Alignment::MIDDLE_LEFT, true, kInk, false);
    row->Description = Label(Place("Description", &root, {0, 0}, {0, 0}, {88, 14}, {340, 28}), "", 18,
                             Alignment::MIDDLE_LEFT, false, kInk, false);
    row->Description->shrinkToFit = true;
    row->Progress = Label(Place("Progress", &root, {1, 0.5f}, {1, 0.5f}, {-22, 2}, {120, 34}), "", 22,
                          Alignment::MIDDLE_RIGHT, true, kInk, false);
}

// The list starts with no rows. The screen's script receives the container, the row template and a
// status line, which is all it needs to fill the list later.
void BuildAchievementsScreen(SceneObject& root) {
    ScreenRoot(root);
    auto* screen = root.AddComponent<AchievementsScreenScript>();
    RectTransform* panel = WindowPanel(&root, {660, 600}, "ACHIEVEMENTS");
    SceneObject* p = &panel->Owner();
    // Rows are 84 high with 8 between them: four take 360 of the 420 units, five would take 452.
    // There is no mask or scrolling here to hold a longer list.
    RectTransform* list = Place("List", p, {0.5f, 1}, {0.5f, 1}, {0, -80}, {560, 420});
    auto* grid = list->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = {560, 84};
    grid->spacing = {0, 8};
    grid->constraint = GridLayoutGroup::Constraint::FIXED_COLUMN_COUNT;
    grid->constraintCount = 1;
    screen->List = &list->Owner();
    // Fetched while the screen is being built, so "AchievementRow" has to be registered by then.
    screen->Row = Templates::Get("AchievementRow");
    screen->Status = Label(Place("Status", p, {0.5f, 0}, {0.5f, 0}, {0, 34}, {560, 34}), "", 22,
                           Alignment::MIDDLE_CENTER, true, kInk, false);
    NamedCloseButton(p, "AchievementsCloseButton")
        ->onClick.Subscribe(screen, &AchievementsScreenScript::Close);
}

// One line of the leaderboard: rank and name from the left, score from the right. Its 520 by 44
// has to match the cell size in BuildLeaderboardScreen.
void BuildLeaderboardRow(SceneObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    rect->sizeDelta = {520, 44};
    auto* row = root.AddComponent<LeaderboardRowScript>();
    // A plain image without a picture, handed to the script so that a row's background can be set
    // row by row.
    row->Background = Fill("Band", &root)->Owner().AddComponent<Image>();
    row->Background->raycastTarget = false;
    row->Rank = Label(Place("Rank", &root, {0, 0.5f}, {0, 0.5f}, {16, 1}, {60, 34}), "", 22,
                      Alignment::MIDDLE_LEFT, true, kInk, false);
    row->Name = Label(Place("Name", &root, {0, 0.5f}, {0, 0.5f}, {74, 1}, {280, 34}), "", 22,
                      Alignment::MIDDLE_LEFT, false, kInk, false);
    row->Score = Label(Place("Score", &root, {1, 0.5f}, {1, 0.5f}, {-18, 1}, {160, 34}), "", 22,
                       Alignment::MIDDLE_RIGHT, true, kInk, false);
}

void BuildLeaderboardScreen(SceneObject& root) {
    ScreenRoot(root);
    auto* screen = root.AddComponent<LeaderboardScreenScript>();
    RectTransform* panel = Place("Panel", &root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {620, 620});
    Picture(panel, "UI/Panel", 44);
    SceneObject* p = &panel->Owner();
    RectTransform* ribbon = Place("Title", p, {0.5f, 1}, {0.5f, 0.5f}, {0, 4}, {440, 90});
    Picture(ribbon, "UI/Ribbon", 60)->raycastTarget = false;
    screen->Title = Label(Fill("Text", &ribbon->Owner(), 30, 22, 30, 0), "", 30, Alignment::MIDDLE_CENTER);
    screen->Title->shrinkToFit = true;
    // Room for eight rows at 44 + 8 = 52 each. The last row needs no gap after it, so they really
    // fill 408 of the 416.
    RectTransform* list = Place("List", p, {0.5f, 1}, {0.5f, 1}, {0, -80}, {520, 8 * 52});
    auto* grid = list->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = {520, 44};
    grid->spacing = {0, 8};
    grid->constraint = GridLayoutGroup::Constraint::FIXED_COLUMN_COUNT;
    grid->constraintCount = 1;
    screen->List = &list->Owner();
    screen->Row = Templates::Get("LeaderboardRow");
    screen->Status = Label(Place("Status", p, {0.5f, 0}, {0.5f, 0}, {0, 40}, {520, 34}), "", 22,
                           Alignment::MIDDLE_CENTER, true, kInk, false);
    NamedCloseButton(p, "LeaderboardCloseButton")->onClick.Subscribe(screen, &LeaderboardScreenScript::Close);
}

}  // namespace

// These names are the keys that Templates::Get looks up: the two screens ask for their rows by
// name and ShowCommunityWindow asks for its window. A name changed here must be changed there as
// well.
void RegisterServicesTemplates() {
    Templates::Register("CommunityWindow", BuildCommunityWindow);
    Templates::Register("ServiceDialog", BuildServiceDialog);
    Templates::Register("AchievementRow", BuildAchievementRow);
    Templates::Register("AchievementsScreen", BuildAchievementsScreen);
    Templates::Register("LeaderboardRow", BuildLeaderboardRow);
    Templates::Register("LeaderboardScreen", BuildLeaderboardScreen);
}

// Both objects are made from templates written on the spot, not registered ones, as nothing has to
// find them by name later. Neither gets a parent. The manager comes first; the community window
// reads its settings through ServicesManager::instance.
void BuildServicesScene() {
    CreateInstance(Template{"Services", [](SceneObject& o) { o.AddComponent<ServicesManager>(); }}, nullptr,
                   true);
    CreateInstance(Template{"AdCorner", BuildAdCorner}, nullptr, true);
}

// Does nothing without a window manager or while a community window is already open. In those
// cases the tap sound is left out too, since it comes after both returns.
void ShowCommunityWindow() {
    if (!UIManager::instance) return;
    // One at a time: the points counter and its panel are one each.
    for (const std::string& open : UIManager::instance->OpenWindowNames())
        if (open == "CommunityWindow") return;
    UIManager::instance->ShowWindow(Templates::Get("CommunityWindow"));
    if (SoundManager::instance) SoundManager::instance->PlaySound(SoundManager::instance->Tap2, false);
}
