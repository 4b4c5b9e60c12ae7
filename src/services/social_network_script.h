// The social network's buttons: login, logout, a link share, a game request, an app invite,
// and the list of friends who play, one name to a line in FriendsText.
//
//   auto* social = page->AddComponent<SocialNetworkScript>();   // initialises the network
//   social->FriendsText = friendsLabel;
//   button->onClick.Subscribe(social, &SocialNetworkScript::GetFriendsPlayingThisGame);
//
// While the network's own screens are up the game stands still (time scale 0).
#pragma once

#include <string>
#include <vector>

#include "host/component.h"

class Text;
struct QueryResult;

class SocialNetworkScript : public Component {
public:
    static constexpr const char* kShareTitle = "Check it out!";
    static constexpr const char* kShareDescription = "Good programming tutorials lol!";
    static constexpr const char* kRequestMessage = "Hey! Come and play this awesome game!";

    Text* FriendsText = nullptr;  // set in the scene
    std::vector<std::string> friends;

    void Awake() override;

    void SocialLogin();
    void SocialLogout();
    void SocialShare();
    void SocialGameRequest();
    void SocialInvite();
    void GetFriendsPlayingThisGame();
    // The graph's answer to "/me/friends".
    void ShowFriends(const QueryResult& result);
};
