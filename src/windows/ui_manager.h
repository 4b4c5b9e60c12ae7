// The window manager: shows windows from their templates under one container and
// remembers them until the next change of scene closes them all.
//
//   UIManager::instance->ShowSceneEnteringWindow([] { SceneManager::instance->LoadUserScene(); });
//   UIManager::instance->CloseAllWindows();
#pragma once

#include <functional>
#include <vector>

#include "host/component.h"
#include "host/object.h"
#include "host/templates.h"
#include "windows/window_script.h"

class SceneObject;

class UIManager : public Component {
public:
    static UIManager* instance;

    // Set in the scene.
    SceneObject* Design = nullptr;
    Template GameOverlayWindow, AttackOverlayWindow, ShopWindow, SceneEnteringWindow, BuildersBusyWindow,
        ResultWindow, TrainTroopsWindow, ItemOptionsWindow, InfoWindow, ShowBankWindow;
    SceneObject* WindowsContainer = nullptr;

    void Awake() override;
    void OnDestroy() override;

    // Null when the scene gives no template for that window.
    WindowScript* ShowWindow(const Template& windowTemplate);
    void ShowBuildersBusyWindow() { ShowWindow(BuildersBusyWindow); }
    void ShowGameOverlayWindow() { ShowWindow(GameOverlayWindow); }
    void ShowAttackOverlayWindow() { ShowWindow(AttackOverlayWindow); }
    void ShowItemOptions() { ShowWindow(ItemOptionsWindow); }
    void HideItemOptions();
    void ShowSceneEnteringWindow(std::function<void()> intermediateCallback);
    void CloseAllWindows();

    // The windows shown since the last CloseAllWindows (closed ones read empty).
    const std::vector<Ref<WindowScript>>& Windows() const { return _windowInstances; }

private:
    std::vector<Ref<WindowScript>> _windowInstances;
};
