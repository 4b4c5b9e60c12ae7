// A social-network package that needs no network: its login, share, request and invite
// screens are its own (they stop the game while they are up), and the graph answers
// "/me/friends" with the text of a local answer file, as a network would send it.
//
//   LocalSocialProvider social("Social/friends.json");   // data folder first, then the assets
//   social.Init(onInitComplete, onHideGame);            // fails when there is no answer file
//
// The session's token is made on login, kept in memory only and forgotten on logout.
#pragma once

#include <optional>

#include "host/object.h"
#include "services/social_provider.h"

class ServiceDialogScript;

class LocalSocialProvider : public SocialProvider {
public:
    explicit LocalSocialProvider(std::string friendsAnswer) : _friendsAnswer(std::move(friendsAnswer)) {}
    ~LocalSocialProvider() override;

    bool IsInitialized() const override { return _initialized; }
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    void ReportActivation() override { ++_activations; }

    bool IsLoggedIn() const override { return _token.has_value(); }
    void LogIn(const std::vector<std::string>& permissions,
               std::function<void(const LoginResult&)> callback) override;
    void LogOut() override { _token.reset(); }

    void ShareLink(const std::string& contentURL, const std::string& contentTitle,
                   const std::string& contentDescription, const std::string& photoURL,
                   std::function<void(const ShareResult&)> callback) override;
    void SendGameRequest(const std::string& message, const std::vector<std::string>& to,
                         const std::vector<std::string>& filters, const std::vector<std::string>& excludeIds,
                         std::optional<int> maxRecipients, const std::string& data, const std::string& title,
                         std::function<void(const GameRequestResult&)> callback) override;
    void SendInvite(const std::string& appLinkUrl, const std::string& previewImageUrl,
                    std::function<void(const InviteResult&)> callback) override;

    void Query(const std::string& query, HttpMethod method,
               std::function<void(const QueryResult&)> callback) override;

    // The session's token while logged in, for checking that it shows nowhere.
    const AccessToken* CurrentAccessToken() const { return _token ? &*_token : nullptr; }
    int Activations() const { return _activations; }

private:
    // Shows the question screen with the game hidden; `answer` hears the player's choice
    // after the game is shown again. With a screen already up the new one is answered no.
    void Ask(const std::string& title, const std::string& body, const std::string& confirm,
             std::function<void(bool)> answer);
    void ShowGame(bool shown);

    std::string _friendsAnswer;
    bool _initialized = false;
    int _activations = 0;
    std::function<void(bool)> _onHideGame;
    std::optional<AccessToken> _token;
    Ref<ServiceDialogScript> _dialog;
};
