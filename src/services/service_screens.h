// The local providers' own screens: a question with two answers (login, share, request,
// invite), the achievement list and the leaderboard. They sit on a canvas of their own above
// the game's windows and take the whole screen's pointer while they are up.
//
//   auto* dialog = ServiceScreens::Show("ServiceDialog")->GetComponent<ServiceDialogScript>();
//   dialog->Title->text = "Log in";  dialog->onAnswer = [](bool yes) { ... };
//
// The templates live in src/templates/services_templates.cpp. Nothing here animates: a social
// screen stops game time, and these screens must work while it stands still.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/templates.h"

class Image;
class SceneObject;
class Text;

class ServiceScreens {
public:
    static constexpr int kSortingOrder = 100;  // over every window
    // A copy of the template on the screens' canvas (made on first use); null without the template.
    static SceneObject* Show(const std::string& templateName);
};

// A question: confirming or cancelling answers once and closes the screen. A screen that goes
// any other way (the game ending, say) answers no.
class ServiceDialogScript : public Component {
public:
    Text* Title = nullptr;
    Text* Body = nullptr;
    Text* ConfirmCaption = nullptr;
    std::function<void(bool confirmed)> onAnswer;

    void OnClickConfirm() { Answer(true); }
    void OnClickCancel() { Answer(false); }
    void OnDestroy() override;

private:
    void Answer(bool confirmed);
};

struct AchievementView {
    std::string name, description;
    int steps = 0;  // 0 for one that is simply unlocked
    int stepsDone = 0;
    bool unlocked = false;
};

class AchievementRowScript : public Component {
public:
    Text* Name = nullptr;
    Text* Description = nullptr;
    Text* Progress = nullptr;
    Image* Star = nullptr;

    void SetData(const AchievementView& achievement);
};

class AchievementsScreenScript : public Component {
public:
    SceneObject* List = nullptr;  // the rows go here, top first
    Template Row;
    Text* Status = nullptr;

    void SetData(const std::vector<AchievementView>& achievements, const std::string& status);
    void Close();
};

struct LeaderboardEntryView {
    int rank = 0;
    std::string name;
    int64_t score = 0;
    bool isPlayer = false;
};

class LeaderboardRowScript : public Component {
public:
    Text* Rank = nullptr;
    Text* Name = nullptr;
    Text* Score = nullptr;
    Image* Background = nullptr;

    void SetData(const LeaderboardEntryView& entry);
};

class LeaderboardScreenScript : public Component {
public:
    Text* Title = nullptr;
    SceneObject* List = nullptr;
    Template Row;
    Text* Status = nullptr;

    void SetData(const std::string& title, const std::vector<LeaderboardEntryView>& entries,
                 const std::string& status);
    void Close();
};
