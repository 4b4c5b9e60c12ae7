// Showing and closing windows.
#include "windows/ui_manager.h"

#include "data/utilities.h"
#include "host/log.h"
#include "host/scene_object.h"

UIManager* UIManager::instance = nullptr;

void UIManager::Awake() {
    instance = this;
    if (Design) Design->SetActive(false);
    _windowInstances.clear();
}

void UIManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

WindowScript* UIManager::ShowWindow(const Template& windowTemplate) {
    if (!windowTemplate) {
        if (!windowTemplate.name.empty()) Log::Error("No window template named " + windowTemplate.name);
        return nullptr;
    }
    SceneObject* root = Utilities::CreateInstance(windowTemplate, WindowsContainer, true);
    auto* window = root ? root->GetComponent<WindowScript>() : nullptr;
    if (!window) {
        Log::Error("The template " + windowTemplate.name + " has no window component");
        return nullptr;
    }
    _windowInstances.emplace_back(window);
    return window;
}

void UIManager::ShowSceneEnteringWindow(std::function<void()> intermediateCallback) {
    auto* curtain = dynamic_cast<SceneEnteringWindowScript*>(ShowWindow(SceneEnteringWindow));
    if (curtain) curtain->OnIntermediate.Subscribe(std::move(intermediateCallback));
}

void UIManager::HideItemOptions() {
    // Closing the options window is the window's own business; it arrives with the item options.
}

void UIManager::CloseAllWindows() {
    for (const auto& window : _windowInstances)
        if (WindowScript* w = window.Get()) w->Close();
    _windowInstances.clear();
}
