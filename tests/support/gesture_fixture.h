// The home base emptied of items, a player's pointer and fingers aimed at ground points, and
// a log of the gestures the camera controller raises.
#pragma once

#include <string>
#include <vector>

#include "camera/camera_manager.h"
#include "ground/ground_manager.h"
#include "host/event_system.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

class GestureFixture : public GameFixture {
public:  // the table-driven tests play their sequences from outside
    void SetUp() override {
        StartGameAndLoadHome();
        Scene().ClearScene();
        Tick();
        GroundManager::instance->UpdateAllNodes();
        auto note = [this](const char* name) {
            return [this, name](CameraEventPtr evt) {
                gestures.push_back(name);
                events.push_back(evt);
            };
        };
        Cameras().OnItemTap.Subscribe(note("ItemTap"));
        Cameras().OnItemDragStart.Subscribe(note("DragStart"));
        Cameras().OnItemDrag.Subscribe(note("Drag"));
        Cameras().OnItemDragStop.Subscribe(note("DragStop"));
        Cameras().OnTapGround.Subscribe(note("TapGround"));
    }

    SceneManager& Scene() { return *SceneManager::instance; }
    CameraManager& Cameras() { return *CameraManager::instance; }
    Camera& Cam() { return *Cameras().MainCamera; }
    Input& In() { return engine->input; }
    BaseItemScript* Add(int itemId, int x, int z, bool owned = true) {
        return Scene().AddItem(itemId, -1, x, z, true, owned);
    }

    Vec2 ScreenOf(Vec3 world) {
        const Vec3 s = Cam().WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    Vec3 GroundUnder(Vec2 screen) { return Cameras().TryGetRaycastHitBaseGround(screen); }
    Vec3 CameraPosition() { return Cam().Owner().LocalPosition(); }

    // One frame each, with the pointer at the screen point of a ground point.
    void Down(Vec3 at) {
        In().MovePointer(ScreenOf(at));
        In().Press(0);
        Tick();
    }
    void Move(Vec3 at) {
        In().MovePointer(ScreenOf(at));
        Tick();
    }
    void Up(Vec3 at) {
        In().MovePointer(ScreenOf(at));
        In().Release(0);
        Tick();
    }
    void Tap(Vec3 at) {
        Down(at);
        Up(at);
    }

    // A widget layer over the whole screen, or over nothing.
    struct Cover : PointerTarget {
        bool on = false;
        bool IsOver(Vec2) const override { return on; }
    };

    std::vector<std::string> gestures;
    std::vector<CameraEventPtr> events;
};
