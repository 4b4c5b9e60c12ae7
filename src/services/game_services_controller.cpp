// Sign-in with its caption, the gold leaderboard.
#include "services/game_services_controller.h"

#include "host/log.h"
#include "host/ui.h"
#include "scene/scene_manager.h"
#include "services/game_services_ids.h"
#include "services/services_manager.h"

// Runs the sign-in and shows its outcome in the caption, then serves the leaderboard through
// whichever platform is active. The caption's colour is saved before signing in, because the
// answer may come at once and needs it. Posting and showing rely on AuthenticateUser having
// activated a provider; until one is active, posting logs an error and showing does nothing.
void GameServicesController::Start() {
    if (mainText) _captionColour = mainText->color;
    AuthenticateUser();
}

void GameServicesController::AuthenticateUser() {
    ServicesManager* services = ServicesManager::instance;
    if (!services || !services->settings.gameServices) {
        if (mainText) mainText->text = "Game services are off";
        return;
    }
    GameServicesProvider& provider = services->GameServices();
    provider.Initialize();
    // Activated before authenticating, because the answer below reads the player's name from the
    // active platform and may arrive during the call.
    services->Activate(provider);
    // The answer may come after this page has closed, or from a provider no longer in place.
    provider.Authenticate([self = Ref<GameServicesController>(this)](bool success) {
        // Logged before the page is looked up, so the outcome is recorded even when there is no
        // caption left to show it.
        if (success)
            Log::Info("Signed in to the game services");
        else
            Log::Error("Could not sign in to the game services");
        GameServicesController* controller = self.Get();
        if (!controller || !controller->mainText) return;
        const GameServicesProvider* platform =
            ServicesManager::instance ? ServicesManager::instance->ActivePlatform() : nullptr;
        Text& caption = *controller->mainText;
        caption.text = success ? "Signed in as " + (platform ? platform->PlayerName() : std::string("you"))
                               : "Sign-in failed";
        // Success puts the saved colour back, so a sign-in that works after a failed one does not
        // stay red.
        caption.color = success ? controller->_captionColour : kFailedColour;
    });
}

void GameServicesController::PostToLeaderboard(int64_t /*newScore*/) {
    GameServicesProvider* platform =
        ServicesManager::instance ? ServicesManager::instance->ActivePlatform() : nullptr;
    if (!platform || !SceneManager::instance) {
        Log::Error("Unable to post new score to leaderboard");
        return;
    }
    platform->ReportScore(SceneManager::instance->numberOfGoldInStorage,
                          GameServicesIds::leaderboard_bitcoin(), [](bool success) {
                              // Captures nothing of the controller, so the answer may come after
                              // the page is gone.
                              if (success)
                                  Log::Info("Posted new score to leaderboard");
                              else
                                  Log::Error("Unable to post new score to leaderboard");
                          });
}

void GameServicesController::ShowLeaderboardUI() {
    GameServicesProvider* platform =
        ServicesManager::instance ? ServicesManager::instance->ActivePlatform() : nullptr;
    if (platform) platform->ShowLeaderboard(GameServicesIds::leaderboard_bitcoin());
}
