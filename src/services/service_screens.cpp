// The local providers' screens: their canvas, the two-answer question, the lists.
#include "services/service_screens.h"

#include "host/engine.h"
#include "host/ui.h"

namespace {
// The canvas lives as long as the scene; a Ref finds it gone after the engine is.
Ref<SceneObject> g_canvas;

// Makes the canvas on first use and again whenever the last one has gone with its scene, so
// callers should not keep the pointer.
SceneObject* ScreensCanvas() {
    if (SceneObject* canvas = g_canvas.Get()) return canvas;
    SceneObject* root = SceneObject::Create("ServiceScreens");
    root->AddComponent<Canvas>()->sortingOrder = ServiceScreens::kSortingOrder;
    g_canvas = root;
    return root;
}

void ClearChildren(SceneObject* parent) {
    if (!parent) return;
    for (size_t i = 0; i < parent->ChildCount(); ++i) Destroy(parent->Child(i));
}
}  // namespace

SceneObject* ServiceScreens::Show(const std::string& templateName) {
    // The template is checked before the canvas is asked for, so an unknown name does not create
    // an empty canvas.
    const Template screen = Templates::Get(templateName);
    if (!screen) return nullptr;
    return CreateInstance(screen, ScreensCanvas(), true);
}

// --- Question -------------------------------------------------------------------

void ServiceDialogScript::Answer(bool confirmed) {
    // Taken out first: an answer may open the next screen, and a destroyed screen answers no.
    auto answer = std::move(onAnswer);
    // A moved-from std::function has no specified value, so it is emptied by hand; OnDestroy then
    // finds nothing and the question is not answered twice.
    onAnswer = nullptr;
    Destroy(&Owner());
    // Called from the local copy, because the dialog may be gone by now; no member may be used
    // after Destroy.
    if (answer) answer(confirmed);
}

// After a click onAnswer is already empty, so the false goes out only for a screen that closed
// unanswered.
void ServiceDialogScript::OnDestroy() {
    auto answer = std::move(onAnswer);
    onAnswer = nullptr;
    if (answer) answer(false);
}

// --- Achievements -----------------------------------------------------------------

void AchievementRowScript::SetData(const AchievementView& a) {
    if (Name) Name->text = a.name;
    if (Description) Description->text = a.description;
    // Unlocked wins over the step count; otherwise 3 of 10 steps reads "3 / 10", and an
    // achievement without steps reads "Locked".
    if (Progress)
        Progress->text = a.unlocked    ? "Unlocked"
                         : a.steps > 0 ? std::to_string(a.stepsDone) + " / " + std::to_string(a.steps)
                                       : "Locked";
    if (Star) Star->sprite = LoadTexture(a.unlocked ? "UI/Star" : "UI/StarEmpty");
}

void AchievementsScreenScript::SetData(const std::vector<AchievementView>& achievements,
                                       const std::string& status) {
    // The old rows go first, so SetData can be called again on an open screen.
    ClearChildren(List);
    // Without a list or a row template no rows are made, but the status below is still set.
    if (List && Row)
        for (const AchievementView& a : achievements)
            if (SceneObject* row = CreateInstance(Row, List, true))
                if (auto* script = row->GetComponent<AchievementRowScript>()) script->SetData(a);
    if (Status) Status->text = status;
}

void AchievementsScreenScript::Close() { Destroy(&Owner()); }

// --- Leaderboard -------------------------------------------------------------------

void LeaderboardRowScript::SetData(const LeaderboardEntryView& e) {
    if (Rank) Rank->text = std::to_string(e.rank);
    if (Name) Name->text = e.name;
    if (Score) Score->text = std::to_string(e.score);
    // The player's own row is opaque gold, the others half-transparent white.
    if (Background) Background->color = e.isPlayer ? Color{1, 0.8f, 0.3f, 1} : Color{1, 1, 1, 0.5f};
}

void LeaderboardScreenScript::SetData(const std::string& title,
                                      const std::vector<LeaderboardEntryView>& entries,
                                      const std::string& status) {
    if (Title) Title->text = title;
    ClearChildren(List);
    // Rows are made in the order given, so the caller sorts, ranks and trims the entries
    // beforehand.
    if (List && Row)
        for (const LeaderboardEntryView& e : entries)
            if (SceneObject* row = CreateInstance(Row, List, true))
                if (auto* script = row->GetComponent<LeaderboardRowScript>()) script->SetData(e);
    if (Status) Status->text = status;
}

void LeaderboardScreenScript::Close() { Destroy(&Owner()); }
