// Signs in to the game services before its first frame and says how it went in `mainText`;
// posts the gold in store to the gold leaderboard and shows that leaderboard.
//
//   auto* controller = page->AddComponent<GameServicesController>();
//   controller->mainText = statusLabel;            // "Signed in as Chief", or "Sign-in failed" in red
//
// With the game services off the label says so and nothing is asked of the package.
#pragma once

#include <cstdint>

#include "host/component.h"
#include "host/render.h"

class Text;

class GameServicesController : public Component {
public:
    static constexpr Color kFailedColour{1, 0, 0, 1};

    Text* mainText = nullptr;  // set in the scene

    void Start() override;

    void AuthenticateUser();
    // Posts the gold in store, whatever `newScore` says.
    void PostToLeaderboard(int64_t newScore);
    void ShowLeaderboardUI();

private:
    Color _captionColour = Color::White();
};
