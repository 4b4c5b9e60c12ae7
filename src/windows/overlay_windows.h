// The windows of the two modes: the home overlay (resource panels, level, shop, attack and
// bank buttons), the attack overlay (troop choice and counters, next and home buttons) and
// the result window shown when an attack ends. At home, B opens the shop and Delete asks to
// remove the selected building, as their buttons do.
//
//   GameOverlayWindowScript::instance->CollectResource("gold", 250);   // the panel counts to it
//   AttackOverlayWindowScript::instance->SwordManCounter->text = "7x";
//   ResultWindowScript::instance->SetData(true, 3, 0);
//
// Each `instance` names the live window and reads null once that window is gone.
#pragma once

#include <string>

#include "windows/progress_panel_script.h"
#include "windows/window_script.h"

class Image;
class Text;

class GameOverlayWindowScript : public WindowScript, public ResourcePanels {
public:
    static GameOverlayWindowScript* instance;

    Text* Level = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;
    // B and Delete, unless a modal window covers the game.
    void AnswerKeys();
    void OnDestroy() override;

    void OnClickShopButton();
    void OnClickAttackButton();
    void OnClickBankButton();
    void OnClickSettingsButton();
    // Moves the panel of that resource to the new stock value; other names change nothing.
    void CollectResource(const std::string& resourceType, int value);
};

class AttackOverlayWindowScript : public WindowScript {
public:
    static AttackOverlayWindowScript* instance;

    Text* SwordManCounter = nullptr;
    Text* ArcherCounter = nullptr;
    // Set in the template: the two troop buttons' pictures, lit while their troop is chosen.
    Image* SwordManChoice = nullptr;
    Image* ArcherChoice = nullptr;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void OnClickNextButton();
    void OnClickHomeGoButton();
    void OnClickSwordManButton();
    void OnClickArcherButton();
};

class ResultWindowScript : public WindowScript {
public:
    static ResultWindowScript* instance;

    Text* ResultText = nullptr;
    Image *StarLeft = nullptr, *StarCentre = nullptr, *StarRight = nullptr;
    Text* SwordManCounter = nullptr;
    Text* ArcherCounter = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void SetData(bool victory, int swordManExpended, int archerExpended);
    void OnClickReturnHomeButton();
    void Dismiss() override { OnClickReturnHomeButton(); }  // the one way out of it
};
