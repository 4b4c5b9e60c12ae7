// The window manager: shows windows from their templates under one container and
// remembers them until the next change of scene closes them all. A modal window is shown as a
// modal layer, so nothing under it answers while it is up.
//
//   UIManager::instance->ShowSceneEnteringWindow([] { SceneManager::instance->LoadUserScene(); });
//   UIManager::instance->CloseAllWindows();
#pragma once

#include <functional>
#include <string>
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
        ResultWindow, TrainTroopsWindow, ItemOptionsWindow, InfoWindow, ShowBankWindow, NoSpaceWindow,
        ConfirmWindow, ToastWindow, SettingsWindow;
    SceneObject* WindowsContainer = nullptr;

    void Awake() override;
    void Update() override;  // Escape and F11
    void OnDestroy() override;

    // Null when the scene gives no template for that window.
    WindowScript* ShowWindow(const Template& windowTemplate);
    void ShowGameOverlayWindow() { ShowWindow(GameOverlayWindow); }
    void ShowAttackOverlayWindow() { ShowWindow(AttackOverlayWindow); }
    void ShowShopWidow();  // with the Tap2 sound
    void ShowBankWidow();  // with the Tap2 sound
    void ShowSettingsWindow();  // with the Tap2 sound; nothing while it is up already
    void ShowBuildersBusyWindow() { ShowWindow(BuildersBusyWindow); }
    // Tells the player that the item (by its shop label) found no free place.
    void ShowNoSpaceWindow(const std::string& itemName);
    void ShowTrainTroopsWindow() { ShowWindow(TrainTroopsWindow); }
    void ShowItemOptions() { ShowWindow(ItemOptionsWindow); }
    void ShowInfoWindow() { ShowWindow(InfoWindow); }
    void ShowResultWindow(bool victory, int swordManExpended, int archerExpended);
    // Asks before something that cannot be undone; `onConfirm` runs only if the player
    // presses the confirm button (named `confirmName`), never on cancel.
    void ShowConfirmWindow(const std::string& message, const std::string& confirmName,
                           const std::string& confirmCaption, std::function<void()> onConfirm);
    // Says in a fading notice why something could not be done; a newer one replaces it.
    void ShowToast(const std::string& message);
    // The fading notice on screen now, or null.
    ToastWindowScript* Toast() const { return _toast.Get(); }
    void HideItemOptions();
    void ShowSceneEnteringWindow(std::function<void()> intermediateCallback);
    void CloseAllWindows();
    // Escape: the top window goes as its close button sends it (a providers' screen over every
    // window first); with none up, the settings window opens. Nothing while the curtain is up.
    void OnEscape();
    // The modal window on top (the HUD, the selection's options and fading notices are no such
    // window), or null.
    WindowScript* TopWindow() const;

    // The windows shown since the last CloseAllWindows (closed ones read empty).
    const std::vector<Ref<WindowScript>>& Windows() const { return _windowInstances; }
    // The names of the windows open now, in the order they were shown.
    std::vector<std::string> OpenWindowNames() const;

private:
    std::vector<Ref<WindowScript>> _windowInstances;
    Ref<ToastWindowScript> _toast;
};
