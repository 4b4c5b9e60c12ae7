// The social network's operations, through the social provider.
#include "services/social_network_script.h"

#include "host/engine.h"
#include "host/log.h"
#include "host/ui.h"
#include "services/friends_answer.h"
#include "services/services_manager.h"

namespace {
// The provider, when the social settings are there (without them the service is off, as the
// settings said when they were read).
SocialProvider* Social() {
    // Null as well while no manager exists, so each operation below does nothing unless this
    // returns a provider.
    ServicesManager* services = ServicesManager::instance;
    return services && services->settings.social ? &services->Social() : nullptr;
}

// Dereferences the manager and the optional section unchecked: call it only after Social() has
// returned non-null.
const SocialSettings& SocialConfig() { return *ServicesManager::instance->settings.social; }
}  // namespace

void SocialNetworkScript::Awake() {
    SocialProvider* social = Social();
    if (!social) return;
    // The provider outlives a page, so a page opened later finds it set up and only reports the
    // activation.
    if (social->IsInitialized()) {
        social->ReportActivation();
        return;
    }
    // The callbacks outlive this page: they reach the provider afresh when they run.
    social->Init(
        [] {
            SocialProvider* provider = Social();
            // Completion is called whether or not the set-up worked; IsInitialized tells which.
            if (provider && provider->IsInitialized())
                provider->ReportActivation();
            else
                Log::Error("Couldn't initialize");
        },
        [](bool isGameShown) {
            // The provider may call this when no engine is current, and then there is no clock to
            // set. Coming back sets the scale to 1, whatever it was before the screen opened.
            if (Engine::HasCurrent()) GameClock().timeScale = isGameShown ? 1.0f : 0.0f;
        });
}

void SocialNetworkScript::SocialLogin() {
    if (SocialProvider* social = Social())
        social->LogIn({"public_profile", "email", "user_friends"}, nullptr);
}

void SocialNetworkScript::SocialLogout() {
    if (SocialProvider* social = Social()) social->LogOut();
}

void SocialNetworkScript::SocialShare() {
    if (SocialProvider* social = Social())
        social->ShareLink(SocialConfig().shareContentAddress, kShareTitle, kShareDescription,
                          SocialConfig().sharePictureAddress, nullptr);
}

void SocialNetworkScript::SocialGameRequest() {
    // No recipients, filters or exclusions are given, and no limit on the number of recipients.
    if (SocialProvider* social = Social())
        social->SendGameRequest(kRequestMessage, {}, {}, {}, std::nullopt, "", SocialConfig().requestTitle,
                                nullptr);
}

void SocialNetworkScript::SocialInvite() {
    if (SocialProvider* social = Social()) social->SendInvite(SocialConfig().storeLink, "", nullptr);
}

void SocialNetworkScript::GetFriendsPlayingThisGame() {
    SocialProvider* social = Social();
    if (!social) return;
    // The answer may come after this page has closed.
    social->Query("/me/friends", HttpMethod::GET,
                  [page = Ref<SocialNetworkScript>(this)](const QueryResult& result) {
                      if (SocialNetworkScript* script = page.Get()) script->ShowFriends(result);
                  });
}

// The list is emptied first, so a failed query leaves no old names in it or on the label. Problems
// in an answer are logged, and the names that were read are still shown.
void SocialNetworkScript::ShowFriends(const QueryResult& result) {
    friends.clear();
    if (!result.Error.empty()) {
        Log::Error("The friends who play could not be fetched: " + result.Error);
    } else {
        FriendsAnswer answer = ParseFriendsAnswer(result.RawResult);
        for (const std::string& problem : answer.problems) Log::Error(problem);
        friends = std::move(answer.names);
    }
    // Without a label the names are still kept in friends.
    if (!FriendsText) return;
    FriendsText->text.clear();
    // The break goes before each name but the first: "Ann", "Bo" gives two lines with none
    // trailing.
    for (size_t i = 0; i < friends.size(); ++i) FriendsText->text += (i ? "\n" : "") + friends[i];
}
