// The game scene: the singletons in their start-up order with the values the scene
// gives them, and every template registered by name.
//
//   Engine engine;  BuildGameScene();   // Main, DataBaseManager, ..., SceneManager last
#pragma once

// Registers every template (idempotent).
void RegisterTemplates();
// Creates the objects of the game scene in one start-up pass.
void BuildGameScene();

// The gold stock the scene starts the controller with; it sets the storage capacities.
inline constexpr int kSceneStartingGold = 20;
