// What the game asks of a social-network package: set-up, login and logout, a link share, a
// game request, an app invite, and graph queries such as "/me/friends".
//
//   provider.Init([&] { if (provider.IsInitialized()) provider.ReportActivation(); },
//                 [](bool isGameShown) { GameClock().timeScale = isGameShown ? 1 : 0; });
//   provider.Query("/me/friends", HttpMethod::GET, [](const QueryResult& r) { ... r.RawResult ... });
//
// A provider shows its own screens for login, share, request and invite; while one is up it
// says the game is hidden through the callback given to Init. Answers come on the frame
// thread, at once or later. The account's token stays inside the provider: see AccessToken.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class HttpMethod { GET, POST, DELETE };

struct LoginResult {
    bool Cancelled = false;
    std::string Error;  // empty on success
};

struct ShareResult {
    bool Cancelled = false;
    std::string Error;
};

struct GameRequestResult {
    bool Cancelled = false;
    std::string Error;
};

struct InviteResult {
    bool Cancelled = false;
    std::string Error;
};

struct QueryResult {
    std::string Error;      // empty on success
    std::string RawResult;  // the answer's text as the network sent it: outside input
};

// An account token. Its value never leaves the provider that made it: there is no way to
// print, log or save it, only to ask whether some text shows it.
class AccessToken {
public:
    explicit AccessToken(std::string value) : _value(std::move(value)) {}
    AccessToken(const AccessToken&) = default;
    AccessToken& operator=(const AccessToken&) = default;

    // Whether `text` shows the token anywhere (for checking logs and files).
    bool AppearsIn(std::string_view text) const { return !_value.empty() && text.find(_value) != text.npos; }

private:
    std::string _value;
};

class SocialProvider {
public:
    virtual ~SocialProvider() = default;

    virtual bool IsInitialized() const = 0;
    // `onInitComplete` once the set-up has finished (test IsInitialized for the outcome);
    // `onHideGame` each time the provider's screens hide (false) or give back (true) the game.
    virtual void Init(std::function<void()> onInitComplete,
                      std::function<void(bool isGameShown)> onHideGame) = 0;
    // Reports a start of the app to the network.
    virtual void ReportActivation() = 0;

    virtual bool IsLoggedIn() const = 0;
    virtual void LogIn(const std::vector<std::string>& permissions,
                       std::function<void(const LoginResult&)> callback) = 0;
    virtual void LogOut() = 0;

    virtual void ShareLink(const std::string& contentURL, const std::string& contentTitle,
                           const std::string& contentDescription, const std::string& photoURL,
                           std::function<void(const ShareResult&)> callback) = 0;
    virtual void SendGameRequest(const std::string& message, const std::vector<std::string>& to,
                                 const std::vector<std::string>& filters,
                                 const std::vector<std::string>& excludeIds, std::optional<int> maxRecipients,
                                 const std::string& data, const std::string& title,
                                 std::function<void(const GameRequestResult&)> callback) = 0;
    virtual void SendInvite(const std::string& appLinkUrl, const std::string& previewImageUrl,
                            std::function<void(const InviteResult&)> callback) = 0;

    virtual void Query(const std::string& query, HttpMethod method,
                       std::function<void(const QueryResult&)> callback) = 0;
};
