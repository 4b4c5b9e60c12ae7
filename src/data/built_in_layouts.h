// The built-in home and enemy layouts (JSON text of a scene's item list).
#pragma once

extern const char* const kDefaultSceneData;  // 117 items: the home base of a new game
extern const char* const kEnemySceneData;    // 44 items: the base every attack is fought on
