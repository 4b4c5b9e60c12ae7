// The windows of a selected item: the option buttons' sequences and what each button does,
// removal (saved, walls rejoined, the last builder hut kept), and the info window's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "camera/camera_event.h"
#include "data/data_base_manager.h"
#include "host/json.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/info_window_script.h"
#include "windows/item_options_window_script.h"
#include "windows/overlay_windows.h"
#include "windows/train_troops_window_script.h"
#include "windows/ui_manager.h"
#include "windows/window_script.h"

namespace {

// Each test starts from a loaded home that has run sixty frames. The helpers set the selection
// directly on the scene and the item, with no pointer input; only the last test goes through the
// scene's own tap handler.
class ItemWindowsTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        Tick(60);
    }
    SceneManager& Scene() { return *SceneManager::instance; }
    UIManager& Ui() { return *UIManager::instance; }
    // Gives the first match in the scene's item order, or null. Several tests use the result
    // unchecked, so the loaded home has to hold an item of each name they ask for.
    BaseItemScript* First(const char* name) {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName(name)) return item;
        return nullptr;
    }
    // The scene's selection is set before the item is told, so whatever SetSelected opens can
    // already read it. Callers use the returned window with no frame in between, so it has to
    // exist by the time SetSelected returns.
    ItemOptionsWindowScript* Select(BaseItemScript* item) {
        Scene().selectedItem = item;
        item->SetSelected(true);
        return ItemOptionsWindowScript::instance;
    }
    // Undoes Select in the opposite order. The options window is still there on return: it hides
    // its buttons over the following frames, so a test that needs it gone has to tick first.
    void Deselect(BaseItemScript* item) {
        item->SetSelected(false);
        Scene().selectedItem = nullptr;
    }
    // The Animator sits on the option object itself, while its Button and RectTransform sit on its
    // first child; Press and the overlap test go through Child(0) for that reason.
    static const std::string& Clip(SceneObject* button) { return button->GetComponent<Animator>()->CurrentClip(); }
    // The cast truncates, so the added half rounds to the nearest whole frame: a quotient of 4.8
    // gives 5 frames and 4.4 gives 4.
    void Seconds(double s) { Tick(static_cast<int>(s / kStep + 0.5)); }
    bool Open(const std::string& window) {
        for (const std::string& name : Ui().OpenWindowNames())
            if (name == window) return true;
        return false;
    }
    // The button of an option, pressed as a tap would.
    static void Press(SceneObject* option) {
        // A failed ASSERT returns from this helper only. The calling test is marked as failed but
        // goes on to its next line.
        ASSERT_TRUE(option->Child(0)->GetComponent<Button>()->Press());
    }
};

TEST_F(ItemWindowsTest, ABarracksButtonsAppearRemoveTrainUpgradeInfoAtEightyMillisecondSteps) {
    ItemOptionsWindowScript* options = Select(First("Barrack"));
    ASSERT_NE(options, nullptr);
    SceneObject* const inOrder[] = {options->RemoveButton, options->TrainButton, options->UpgradeButton,
                                    options->InfoButton};
    for (SceneObject* button : inOrder) EXPECT_TRUE(button->ActiveSelf());
    // Step through the sequence a frame at a time, noting when each button was told to show.
    std::vector<std::pair<SceneObject*, int>> shown;
    // The clips are read before the tick, so frame 0 is the state straight after Select, when the
    // first button should already be showing.
    for (int frame = 0; frame < 30; ++frame) {
        for (SceneObject* button : inOrder) {
            bool noted = false;
            // A clip can stay current for many frames, so a button is recorded only the first time
            // it is seen on "show".
            for (auto& s : shown) noted |= s.first == button;
            if (!noted && Clip(button) == "show") shown.emplace_back(button, frame);
        }
        Tick();
    }
    // This has to stop the test on a short list, as the loop below indexes four entries.
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i].first, inOrder[i]) << i;
        // The cast covers only the index, so the quotient keeps its fraction. The fourth button is
        // due at 3 * 0.08 = 0.24 seconds; one frame of slack covers steps that fall between two
        // frames.
        EXPECT_NEAR(shown[i].second, static_cast<int>(i) * 0.08 / kStep, 1) << i;
    }
}

TEST_F(ItemWindowsTest, AWallOffersThreeButtons) {
    // The flag and the button's active state are both checked: the flag is the window's decision,
    // the inactive object is what the player gets.
    ItemOptionsWindowScript* options = Select(First("Wall"));
    EXPECT_FALSE(options->haveTrainButton);
    EXPECT_FALSE(options->TrainButton->ActiveSelf());
    for (SceneObject* button : {options->InfoButton, options->UpgradeButton, options->RemoveButton})
        EXPECT_TRUE(button->ActiveSelf());
}

TEST_F(ItemWindowsTest, DeselectingHidesInfoUpgradeTrainRemoveThenTheWindowGoes) {
    BaseItemScript* barrack = First("Barrack");
    ItemOptionsWindowScript* options = Select(barrack);
    Seconds(1);
    // The Ref reads as null once the window is destroyed, which a raw pointer cannot tell. The
    // loop below touches the buttons only while it still holds the window.
    Ref<ItemOptionsWindowScript> window(options);
    Deselect(barrack);
    SceneObject* const inOrder[] = {options->InfoButton, options->UpgradeButton, options->TrainButton,
                                    options->RemoveButton};
    std::vector<SceneObject*> hidden;
    int frames = 0;
    // The limit of 60 frames turns a window that never goes into a failed count rather than an
    // endless loop.
    while (window.Get() && frames < 60) {
        for (SceneObject* button : inOrder)
            if (Clip(button) == "hide" && std::find(hidden.begin(), hidden.end(), button) == hidden.end())
                hidden.push_back(button);
        Tick();
        ++frames;
    }
    // Only the addresses are compared here, so it does not matter that the buttons went with their
    // window.
    EXPECT_EQ(hidden, std::vector<SceneObject*>(std::begin(inOrder), std::end(inOrder)));
    EXPECT_NEAR(frames, 0.32 / kStep, 1) << "four steps of 0.08 seconds";
    EXPECT_EQ(ItemOptionsWindowScript::instance, nullptr);

    // Without the train button the hide takes three steps.
    BaseItemScript* wall = First("Wall");
    window = Select(wall);
    Seconds(1);
    Deselect(wall);
    frames = 0;
    while (window.Get() && frames < 60) {
        Tick();
        ++frames;
    }
    EXPECT_NEAR(frames, 0.24 / kStep, 1);
}

// Nothing ticks between Deselect and the second Select, so the old window has had no time to play
// its hide and two options windows exist together.
TEST_F(ItemWindowsTest, SelectingAnotherItemHidesTheOldOptionsWhileTheNewOnesShow) {
    BaseItemScript* barrack = First("Barrack");
    Ref<ItemOptionsWindowScript> old(Select(barrack));
    Seconds(1);
    Deselect(barrack);
    ItemOptionsWindowScript* fresh = Select(First("Wall"));
    EXPECT_NE(fresh, old.Get());
    EXPECT_TRUE(old.Get()) << "both are there for a moment";
    // Half a second outlasts the 0.32 seconds that four buttons take to hide.
    Seconds(0.5);
    EXPECT_FALSE(old.Get());
    // The old window's end must not clear the shared instance pointer, which by now belongs to the
    // newer window.
    EXPECT_EQ(ItemOptionsWindowScript::instance, fresh);
}

TEST_F(ItemWindowsTest, ClosingEveryWindowPlaysTheOptionsHideSequenceAndClosesTheRestAtOnce) {
    Select(First("Barrack"));
    Ui().ShowBuildersBusyWindow();
    Ref<ItemOptionsWindowScript> options(ItemOptionsWindowScript::instance);
    Ui().CloseAllWindows();
    Tick();
    EXPECT_TRUE(options.Get()) << "still hiding its buttons";
    // Info is the first button in the hide order, so one frame is enough for it to have changed
    // its clip.
    EXPECT_EQ(Clip(options.Get()->InfoButton), "hide");
    Seconds(0.4);
    EXPECT_FALSE(options.Get());
}

TEST_F(ItemWindowsTest, TheButtonsOpenInfoTheShopAndTraining) {
    ItemOptionsWindowScript* options = Select(First("Barrack"));
    // The last button starts to show after 0.24 seconds, so a second lets the whole sequence
    // finish before anything is pressed.
    Seconds(1);
    Press(options->InfoButton);
    EXPECT_TRUE(Open("InfoWindow"));
    EXPECT_TRUE(Open("ItemOptionsWindow")) << "the options stay";
    // Nothing is closed between the presses, so each button has to work while the windows opened
    // before it are still up.
    Press(options->UpgradeButton);
    EXPECT_TRUE(Open("ShopWindow"));
    Press(options->TrainButton);
    EXPECT_TRUE(Open("TrainTroopsWindow"));
}

TEST_F(ItemWindowsTest, RemoveTakesTheItemFromTheSceneAndTheSaveAndRejoinsTheWalls) {
    // A wall segment whose neighbour at -x joins toward it.
    BaseItemScript* wall = nullptr;
    BaseItemScript* neighbour = nullptr;
    for (BaseItemScript* w : Scene().GetAllItems()) {
        if (!w->HasName("Wall")) continue;
        // The neighbour sits one cell lower on x: for a wall at x = 10 it is the segment at x = 9
        // in the same row. Both pointers are set together, so they always describe one pair.
        for (BaseItemScript* n : Scene().GetAllItems())
            if (n->HasName("Wall") && n->GetPosition() == w->GetPosition() - Vec3{1, 0, 0}) wall = w, neighbour = n;
        if (wall) break;
    }
    ASSERT_TRUE(wall && neighbour);
    // Bit 0 of the frame is the join toward +x, the side on which the neighbour meets this wall.
    // It has to be set beforehand, or finding it clear after the removal would prove nothing.
    ASSERT_EQ(neighbour->wallFrame & 1, 1);
    // The id is copied now because the wall must not be read after its removal; every later check
    // goes by the id.
    const int id = wall->instanceId;
    ItemOptionsWindowScript* options = Select(wall);
    Seconds(1);
    Press(options->RemoveButton);
    Tick();
    ASSERT_TRUE(Scene().GetItemInstances().Contains(id)) << "Remove only asks";
    ASSERT_TRUE(EventSystem::current->PressWidget("ConfirmRemoveButton"));
    // Read before the next tick: the neighbour's frame has to change within the confirming press
    // itself.
    EXPECT_EQ(neighbour->wallFrame & 1, 0) << "the neighbour no longer joins toward an empty cell";
    Tick();
    EXPECT_FALSE(Scene().GetItemInstances().Contains(id));
    EXPECT_EQ(DataBaseManager::instance->GetScene().GetItem(id), nullptr);
    // The text of the save is searched as well as the loaded data. The closing comma makes the
    // match exact, so that id 12 is not found inside 123.
    EXPECT_EQ(ReadDb().find("\"instanceId\":" + std::to_string(id) + ","), std::string::npos);
    Seconds(0.5);
    EXPECT_EQ(ItemOptionsWindowScript::instance, nullptr) << "the options went with the item";

    Scene().LoadUserScene();  // as a return home does
    Tick();
    EXPECT_FALSE(Scene().GetItemInstances().Contains(id)) << "a removed item does not come back";
}

TEST_F(ItemWindowsTest, RemoveAsksWithTheItemsNameAndCancelKeepsIt) {
    const std::pair<const char*, const char*> cases[] = {{"GoldMine", "Remove the Gold Mine?"},
                                                         {"Barrack", "Remove the Barrack?"},
                                                         {"GoldStorage", "Remove the Gold Storage?"}};
    for (auto [name, question] : cases) {
        BaseItemScript* item = First(name);
        ASSERT_NE(item, nullptr) << name;
        const int id = item->instanceId;
        ItemOptionsWindowScript* options = Select(item);
        Seconds(1);
        Press(options->RemoveButton);
        Tick();
        ASSERT_TRUE(Open("ConfirmWindow")) << name;
        // The question was opened last, so it is at the back of the window list. The cast gives
        // null if another kind of window is there.
        auto* confirm = dynamic_cast<ConfirmWindowScript*>(Ui().Windows().back().Get());
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->Message->text, question);
        ASSERT_TRUE(EventSystem::current->PressWidget("CancelButton"));
        Seconds(0.5);
        EXPECT_FALSE(Open("ConfirmWindow")) << name;
        EXPECT_TRUE(Scene().GetItemInstances().Contains(id)) << name << " stays after a cancel";
        EXPECT_NE(DataBaseManager::instance->GetScene().GetItem(id), nullptr) << name << " stays saved";
        EXPECT_EQ(ItemOptionsWindowScript::instance, options) << "its options stay";
        // The old options need their hide sequence to end before the next item is selected, or two
        // options windows would overlap.
        Deselect(item);
        Seconds(1);
    }
}

TEST_F(ItemWindowsTest, TheOptionsKeepClearOfTheBankAndShopButtonsOnEveryScreen) {
    const std::pair<int, int> sizes[] = {{1280, 720}, {720, 1280}, {1024, 768}, {1080, 1920}, {2560, 1080}};
    BaseItemScript* barrack = First("Barrack");
    for (auto [w, h] : sizes) {
        // The size is set before the options are opened, so each window is created for the screen
        // it is measured on.
        Canvas::SetScreenSize(w, h);
        ItemOptionsWindowScript* options = Select(barrack);
        Seconds(1);
        // Each button's own rectangle, widened by a clear gap of 24 canvas units on every side.
        const float gap = 24 * Canvas::ScaleFactor();
        for (SceneObject* option :
             {options->InfoButton, options->UpgradeButton, options->TrainButton, options->RemoveButton}) {
            UiRect mine = option->Child(0)->GetComponent<RectTransform>()->ScreenRect();
            mine = {mine.xMin - gap, mine.yMin - gap, mine.xMax + gap, mine.yMax + gap};
            for (const char* other : {"BankButton", "ShopButton", "AttackButton", "SettingsButton"}) {
                SceneObject* button = GameOverlayWindowScript::instance->Owner().FindChild(other);
                ASSERT_NE(button, nullptr) << other;
                EXPECT_FALSE(mine.Overlaps(button->GetComponent<RectTransform>()->ScreenRect()))
                    << option->name << " beside " << other << " on " << w << "x" << h;
            }
        }
        Deselect(barrack);
        Seconds(1);
    }
    // The screen size is set through a static call rather than on this fixture, so it is put back
    // for whatever runs next.
    Canvas::SetScreenSize(1280, 720);
}

TEST_F(ItemWindowsTest, TheLastBuilderHutIsNotOfferedForRemoval) {
    BaseItemScript* hut = First("BuilderHut");
    ASSERT_NE(hut, nullptr);
    ItemOptionsWindowScript* options = Select(hut);
    EXPECT_FALSE(options->haveRemoveButton);
    EXPECT_FALSE(options->RemoveButton->ActiveSelf());
    // Calling the handler skips the inactive button, so the refusal has to be in the handler too
    // and not only in what is displayed.
    options->OnClickRemoveButton();  // even if it were pressed
    Tick();
    EXPECT_EQ(First("BuilderHut"), hut);
    // The options have to close and open again, because the flag is next read from a window made
    // after the second hut was added.
    Deselect(hut);
    Seconds(1);

    // With a second hut, either may go.
    BaseItemScript* second = Scene().AddItem(3635, -1, 2, 2, true, true);
    ASSERT_NE(second, nullptr);
    options = Select(hut);
    EXPECT_TRUE(options->haveRemoveButton);
    EXPECT_TRUE(options->RemoveButton->ActiveSelf());
}

TEST_F(ItemWindowsTest, TheInfoWindowListsTheCatalogueValuesAsLabelledRows) {
    // The rows are compared as a whole vector, so their order, labels and values must all match,
    // and a missing or extra row fails too.
    struct Case {
        const char* item;
        const char* title;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    const Case cases[] = {
        {"Barrack", "Barrack", {{"Grid Size", "3x3"}, {"Build Time", "40s"}, {"Health Points", "400"}}},
        {"Tower",
         "Tower",
         {{"Grid Size", "3x3"},
          {"Build Time", "40s"},
          {"Defence Range", "8"},
          {"Health Points", "450"},
          {"Hit Points", "10"}}},
        {"GoldMine",
         "Gold Mine",
         {{"Grid Size", "3x3"},
          {"Build Time", "30s"},
          {"Health Points", "300"},
          {"Production Rate", "60"},
          {"Product", "gold"}}},
        {"Wall", "Wall", {{"Grid Size", "1x1"}, {"Build Time", "5s"}, {"Health Points", "200"}}},
        {"SwordMan",
         "Sword Man",
         {{"Build Time", "5s"},
          {"Speed", "2"},
          {"Attack Range", "1.5"},
          {"Health Points", "120"},
          {"Hit Points", "12"}}},
        {"Archer",
         "Archer",
         {{"Build Time", "8s"},
          {"Speed", "2.2"},
          {"Attack Range", "4"},
          {"Health Points", "80"},
          {"Hit Points", "8"}}},
    };
    for (const Case& c : cases) {
        BaseItemScript* item = First(c.item);
        ASSERT_NE(item, nullptr) << c.item;
        // Setting the scene's selection is enough for the info window, so SetSelected is not
        // called and no options are opened.
        Scene().selectedItem = item;
        Ui().ShowInfoWindow();
        InfoWindowScript* info = InfoWindowScript::instance;
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Title->text, c.title) << "the name with its words spaced";
        // Textures are compared by pointer, so loading the same path twice has to give the same
        // object. The next check rules out two nulls counting as equal.
        EXPECT_EQ(info->ThumbImage->texture, LoadTexture(item->itemData->thumb)) << c.item;
        EXPECT_NE(info->ThumbImage->texture, nullptr) << c.item;
        std::vector<std::pair<std::string, std::string>> rows;
        for (size_t i = 0; i < info->InfoPanel->ChildCount(); ++i) {
            // Each child of the panel is taken to be a row and its component is used unchecked, so
            // anything else placed in the panel would break this loop.
            const auto* row = info->InfoPanel->Child(i)->GetComponent<InfoItemCtrl>();
            rows.emplace_back(row->Property->text, row->Value->text);
        }
        EXPECT_EQ(rows, c.rows) << c.item;
        info->Close();
        // The window goes on the next frame. Without this tick the following case could read the
        // rows of the previous item.
        Tick();
        EXPECT_EQ(InfoWindowScript::instance, nullptr);
    }
}

// Tapping another building sends the barrack's options away one button after another; a tap on
// one of them meanwhile used to open its window for the newly selected item (the training window
// of a gold mine, with none of the barrack's orders in it).
TEST_F(ItemWindowsTest, OptionsOnTheirWayOutOpenNothingForTheNextSelection) {
    // Hands the event straight to the scene's tap handler, so the scene itself moves the selection
    // from one item to the next, unlike Select and Deselect.
    auto tap = [&](BaseItemScript* item) {
        auto evt = std::make_shared<CameraEvent>();
        evt->baseItem = item;
        Scene().OnItemTap(evt);
    };
    tap(First("Barrack"));
    Seconds(0.5);
    // A raw pointer to a window about to go. It is used for only a few frames after the second
    // tap, within the 0.32 seconds its four buttons take to hide.
    ItemOptionsWindowScript* going = ItemOptionsWindowScript::instance;
    ASSERT_NE(going, nullptr);
    tap(First("GoldMine"));
    Tick();
    ASSERT_NE(going, ItemOptionsWindowScript::instance) << "the gold mine has options of its own";
    const size_t open = Ui().OpenWindowNames().size();
    // Press requires the button to accept the press, so this is not about disabled buttons: the
    // press goes through and still has to open nothing. Train comes first, as it is the one that
    // would open a window unfit for a gold mine.
    for (SceneObject* option : {going->TrainButton, going->InfoButton, going->UpgradeButton, going->RemoveButton}) {
        Press(option);
        Tick();
        EXPECT_EQ(Ui().OpenWindowNames().size(), open) << option->name << " opened a window";
    }
    EXPECT_EQ(TrainTroopsWindowScript::instance, nullptr);
    // The Remove button was among those pressed, so the newly selected mine must still be
    // standing.
    EXPECT_NE(First("GoldMine"), nullptr);

    ASSERT_EQ(Scene().selectedItem.Get(), First("GoldMine"));
    // Asked for directly, with no button involved, so the window manager itself has to refuse an
    // item that is not a barrack and log its name.
    Ui().ShowTrainTroopsWindow();  // with the gold mine selected
    Tick();
    EXPECT_EQ(TrainTroopsWindowScript::instance, nullptr) << "only a barrack trains";
    EXPECT_TRUE(log.Contains("The training window opens for a barrack only, not for GoldMine"));
}

}  // namespace
