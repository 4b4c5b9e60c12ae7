// The local social network: its screens, its session and its graph answers.
#include "services/local_social_provider.h"

#include <random>

#include "host/log.h"
#include "host/scene_object.h"
#include "host/storage.h"
#include "host/ui.h"
#include "services/service_screens.h"
#include "services/service_settings.h"

namespace {
// A fresh random token; it is the session's only secret and never leaves the provider.
std::string NewTokenValue() {
    // Four draws, each padded to eight hex digits (0x2a becomes 0000002a), so the token has the
    // same length, 32 characters, whatever is drawn.
    std::random_device device;
    std::string value;
    for (int i = 0; i < 4; ++i) value += fmt::format("{:08x}", device());
    return value;
}

// Words for the login question; a permission not listed here is shown under its own name.
std::string PermissionText(const std::string& permission) {
    if (permission == "public_profile") return "your public profile";
    if (permission == "email") return "your email address";
    if (permission == "user_friends") return "your friends list";
    return permission;
}
}  // namespace

// The dialog's callback holds a pointer to this provider. Clearing it also means that the caller
// still waiting on that question hears nothing.
LocalSocialProvider::~LocalSocialProvider() {
    // A screen still up must not answer into a provider that is gone.
    if (ServiceDialogScript* dialog = _dialog.Get()) dialog->onAnswer = nullptr;
}

// onInitComplete is called whether or not the answer file was found, so the caller learns the
// outcome from IsInitialized.
void LocalSocialProvider::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    _onHideGame = std::move(onHideGame);
    // The answer file is this network's server: without it there is nothing to connect to.
    _initialized = FindLocalFile(_friendsAnswer).has_value();
    if (onInitComplete) onInitComplete();
}

// Passes true when the game is back in view and false when a screen covers it.
void LocalSocialProvider::ShowGame(bool shown) {
    if (_onHideGame) _onHideGame(shown);
}

// The common path of login, share, request and invite. None of them checks for a login here, only
// for Init and a free screen. A refusal calls `answer` before Ask returns, while a shown question
// answers later, from the dialog.
void LocalSocialProvider::Ask(const std::string& title, const std::string& body, const std::string& confirm,
                              std::function<void(bool)> answer) {
    if (!_initialized || _dialog) {
        answer(false);
        return;
    }
    SceneObject* screen = ServiceScreens::Show("ServiceDialog");
    auto* dialog = screen ? screen->GetComponent<ServiceDialogScript>() : nullptr;
    if (!dialog) {
        answer(false);
        return;
    }
    if (dialog->Title) dialog->Title->text = title;
    if (dialog->Body) dialog->Body->text = body;
    if (dialog->ConfirmCaption) dialog->ConfirmCaption->text = confirm;
    // Runs on a click, or with false when the screen is destroyed unanswered. _dialog is cleared
    // first so that `answer` may ask the next question at once; otherwise that one would be
    // refused as a second screen.
    dialog->onAnswer = [this, answer = std::move(answer)](bool confirmed) {
        _dialog = nullptr;
        ShowGame(true);
        answer(confirmed);
    };
    _dialog = dialog;
    // Hidden only after every refusal above has returned, so a question that was never shown does
    // not stop the game.
    ShowGame(false);
}

void LocalSocialProvider::LogIn(const std::vector<std::string>& permissions,
                                std::function<void(const LoginResult&)> callback) {
    std::string asked;
    // Joins the permissions as a sentence would: three give "your public profile, your email
    // address and your friends list", two are joined by "and" alone, and a single one gets no
    // separator because i == 0 is tested first.
    for (size_t i = 0; i < permissions.size(); ++i)
        asked += (i == 0                        ? ""
                  : i + 1 == permissions.size() ? " and "
                                                : ", ") +
                 PermissionText(permissions[i]);
    Ask("Log in", "Stockade would like to see " + asked + ".", "Log in", [this, callback](bool confirmed) {
        LoginResult result;
        // Also true when Ask refused to show the screen, so the caller cannot tell that from the
        // player's cancel.
        result.Cancelled = !confirmed;
        // A new login replaces the token of a running session; a cancelled one leaves that session
        // as it was.
        if (confirmed) _token.emplace(NewTokenValue());
        if (callback) callback(result);
    });
}

void LocalSocialProvider::ShareLink(const std::string& contentURL, const std::string& contentTitle,
                                    const std::string& contentDescription, const std::string& photoURL,
                                    std::function<void(const ShareResult&)> callback) {
    // Confirming only writes a log line. The callback gets the negated answer and an empty string,
    // as it does for requests and invites.
    Ask("Share",
        contentTitle + "\n" + contentDescription + "\n" + contentURL + "\n(picture: " + photoURL + ")",
        "Post", [contentURL, callback](bool confirmed) {
            if (confirmed) Log::Info("Social network: shared " + contentURL);
            if (callback) callback(ShareResult{!confirmed, ""});
        });
}

void LocalSocialProvider::SendGameRequest(const std::string& message, const std::vector<std::string>& to,
                                          const std::vector<std::string>& /*filters*/,
                                          const std::vector<std::string>& /*excludeIds*/,
                                          std::optional<int> /*maxRecipients*/, const std::string& /*data*/,
                                          const std::string& title,
                                          std::function<void(const GameRequestResult&)> callback) {
    // The question shows how many recipients there are, not who: three ids read "3 friends", and
    // an empty list leaves the choice open.
    const std::string recipients =
        to.empty() ? "the friends you choose" : std::to_string(to.size()) + " friends";
    Ask(title, message + "\nTo: " + recipients, "Send", [callback](bool confirmed) {
        if (confirmed) Log::Info("Social network: game request sent");
        if (callback) callback(GameRequestResult{!confirmed, ""});
    });
}

void LocalSocialProvider::SendInvite(const std::string& appLinkUrl, const std::string& /*previewImageUrl*/,
                                     std::function<void(const InviteResult&)> callback) {
    Ask("Invite friends", "Invite your friends to build with you:\n" + appLinkUrl, "Invite",
        [appLinkUrl, callback](bool confirmed) {
            if (confirmed) Log::Info("Social network: invited friends to " + appLinkUrl);
            if (callback) callback(InviteResult{!confirmed, ""});
        });
}

void LocalSocialProvider::Query(const std::string& query, HttpMethod method,
                                std::function<void(const QueryResult&)> callback) {
    QueryResult result;
    // The first check that fails sets Error and leaves RawResult alone. The file is looked up and
    // read anew on each query, so an edit shows at the next one, and its text is passed on
    // unparsed. ReadAllText gets Error to fill in when the read fails.
    if (!_initialized)
        result.Error = "The social network was not initialized";
    else if (!_token)
        result.Error = "Log in first";
    else if (query != "/me/friends" || method != HttpMethod::GET)
        result.Error = "Unknown query " + query;
    else if (auto path = FindLocalFile(_friendsAnswer); !path)
        result.Error = "No answer from the social network";
    else if (auto text = Storage::ReadAllText(*path, &result.Error))
        result.RawResult = std::move(*text);
    // Called before Query returns, on success and failure alike.
    if (callback) callback(result);
}
