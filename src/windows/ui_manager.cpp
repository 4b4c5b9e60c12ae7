// Showing and closing windows.
#include "windows/ui_manager.h"

#include "data/utilities.h"
#include "host/engine.h"
#include "host/event_system.h"
#include "host/log.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "presentation/sound_manager.h"
#include "scene/scene_manager.h"
#include "windows/item_options_window_script.h"
#include "windows/overlay_windows.h"
#include "windows/settings_window_script.h"

// Creates windows from templates and keeps track of them. The Show methods all go through
// ShowWindow, which places the new object under the container, makes it modal if its component
// says so and records a reference; some then fill in the window's data. The references do not keep
// windows alive: a window may close itself, its entry then reads empty, and the entries stay until
// CloseAllWindows or Awake clears the list.
UIManager* UIManager::instance = nullptr;

void UIManager::Awake() {
    instance = this;
    if (Design) Design->SetActive(false);
    _windowInstances.clear();
}

void UIManager::Update() {
    const Input& input = GameInput();
    if (input.GetKeyDown(Key::ESCAPE)) OnEscape();
    if (input.GetKeyDown(Key::F11)) {
        Settings& settings = GameSettings();
        settings.windowMode =
            settings.windowMode == WindowMode::WINDOWED ? WindowMode::BORDERLESS : WindowMode::WINDOWED;
    }
}

void UIManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

WindowScript* UIManager::ShowWindow(const Template& windowTemplate) {
    if (!windowTemplate) {
        // A template with no name at all is passed over silently; a name that led to no template
        // is logged.
        if (!windowTemplate.name.empty()) Log::Error("No window template named " + windowTemplate.name);
        return nullptr;
    }
    SceneObject* root = Utilities::CreateInstance(windowTemplate, WindowsContainer, true);
    auto* window = root ? root->GetComponent<WindowScript>() : nullptr;
    if (!window) {
        Log::Error("The template " + windowTemplate.name + " has no window component");
        return nullptr;
    }
    if (auto* rect = root->GetComponent<RectTransform>()) rect->anchoredPosition = {0, 0};
    if (window->modal) {
        // Read from the new component, so the template's own setting decides. The layer sits on
        // the window's root and goes away with it.
        root->AddComponent<ModalLayer>();
        // The button that asked for it opens no second one while it is up. (A fading notice
        // is no such window: the button that brought it up may be pressed again at once.)
        if (Button* opener = Button::Clicking()) opener->InertWhile(root);
    }
    _windowInstances.emplace_back(window);
    return window;
}

void UIManager::ShowShopWidow() {
    // A purchase takes a free place: the cells of an item left lifted are not free.
    if (SceneManager::instance) SceneManager::instance->PutDownLiftedItem();
    ShowWindow(ShopWindow);
    if (SoundManager* sound = SoundManager::instance) sound->PlaySound(sound->Tap2, false);
}

void UIManager::ShowBankWidow() {
    ShowWindow(ShowBankWindow);
    if (SoundManager* sound = SoundManager::instance) sound->PlaySound(sound->Tap2, false);
}

void UIManager::ShowResultWindow(bool victory, int swordManExpended, int archerExpended) {
    // The result is what the player reads now; a notice left from the attack would cover its button.
    if (ToastWindowScript* toast = _toast.Get()) toast->Close();
    ShowWindow(ResultWindow);
    // The data goes in through the result window's own static instance, so it arrives only if that
    // is set by the time ShowWindow returns.
    if (ResultWindowScript* result = ResultWindowScript::instance)
        result->SetData(victory, swordManExpended, archerExpended);
}

std::vector<std::string> UIManager::OpenWindowNames() const {
    std::vector<std::string> names;
    for (const auto& window : _windowInstances)
        if (const WindowScript* w = window.Get()) names.push_back(w->Owner().name);
    return names;
}

void UIManager::ShowSceneEnteringWindow(std::function<void()> intermediateCallback) {
    auto* curtain = dynamic_cast<SceneEnteringWindowScript*>(ShowWindow(SceneEnteringWindow));
    // Subscribed right after creation, ahead of the moment the curtain covers the screen and
    // invokes it. If no curtain could be shown, the callback is dropped and does not run.
    if (curtain) curtain->OnIntermediate.Subscribe(std::move(intermediateCallback));
}

void UIManager::ShowNoSpaceWindow(const std::string& itemName) {
    if (auto* notice = dynamic_cast<NoSpaceWindowScript*>(ShowWindow(NoSpaceWindow))) notice->SetItemName(itemName);
}

void UIManager::ShowConfirmWindow(const std::string& message, const std::string& confirmName,
                                  const std::string& confirmCaption, std::function<void()> onConfirm) {
    // The cast gives null both for a missing window and for one of another type; the deed is then
    // discarded, so nothing happens unconfirmed.
    if (auto* confirm = dynamic_cast<ConfirmWindowScript*>(ShowWindow(ConfirmWindow)))
        confirm->Ask(message, confirmName, confirmCaption, std::move(onConfirm));
}

void UIManager::ShowToast(const std::string& message) {
    Log::Info(message);
    // Closed before the new one is made, so two notices do not overlap, and the message is logged
    // even if no notice can be shown.
    if (ToastWindowScript* former = _toast.Get()) former->Close();
    auto* toast = dynamic_cast<ToastWindowScript*>(ShowWindow(ToastWindow));
    if (toast) toast->SetMessage(message);
    // Stored even when null, so Toast() does not go on returning the former notice.
    _toast = toast;
}

void UIManager::HideItemOptions() {
    if (ItemOptionsWindowScript* options = ItemOptionsWindowScript::instance) options->Close();
}

void UIManager::CloseAllWindows() {
    for (const auto& window : _windowInstances)
        if (WindowScript* w = window.Get()) w->Close();
    _windowInstances.clear();
}

WindowScript* UIManager::TopWindow() const {
    for (auto it = _windowInstances.rbegin(); it != _windowInstances.rend(); ++it)
        if (WindowScript* w = it->Get(); w && w->modal && !w->Owner().IsLeaving() && w->Owner().ActiveInHierarchy())
            return w;
    return nullptr;
}

void UIManager::ShowSettingsWindow() {
    if (SettingsWindowScript::instance) return;
    ShowWindow(SettingsWindow);
    if (SoundManager* sound = SoundManager::instance) sound->PlaySound(sound->Tap2, false);
}

void UIManager::OnEscape() {
    // The providers' screens stand over every window; the first of their ways out that is up.
    if (EventSystem* events = EventSystem::current)
        for (const char* way : {"ServiceCancelButton", "AchievementsCloseButton", "LeaderboardCloseButton"})
            if (events->PressWidget(way)) return;
    if (WindowScript* top = TopWindow()) {
        top->Dismiss();
        return;
    }
    // Behind the curtain the scene is being swapped: a window opened now would stand under the
    // overlay that comes with the new scene.
    for (const auto& window : _windowInstances)
        if (auto* w = dynamic_cast<SceneEnteringWindowScript*>(window.Get()); w && !w->Owner().IsLeaving()) return;
    ShowSettingsWindow();
}
