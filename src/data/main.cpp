/*
 * Waking publishes the instance and loads items before sprites; destruction clears only its own
 * pointer.
 */
#include "data/main.h"

#include "data/items_collection.h"
#include "data/sprite_collection.h"

Main* Main::instance = nullptr;

void Main::Awake() {
    instance = this;
    Items::LoadItems();
    Sprites::LoadSprites();
}

void Main::OnDestroy() {
    if (instance == this) instance = nullptr;
}
