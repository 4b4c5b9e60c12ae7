// Effects at items.
#include "presentation/particles_script.h"

#include "host/engine.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"

void ParticlesScript::ShowCollectionParticle(const std::string& type) {
    // An unknown type leaves the pointer null, and the call then shows nothing.
    const Template* effect = type == "gold"     ? &GoldCollectionParticle
                             : type == "elixir" ? &ElixirCollectionParticle
                             : type == "water"  ? &WaterCollectionParticle
                             : type == "money"  ? &MoneyCollectionParticle
                                                : nullptr;
    if (!effect || !_baseItem || !SceneManager::instance) return;
    // Corner plus half the size: an item at x 10, z 20 with a 4 by 4 footprint gets its burst at x
    // 12, z 22.
    SceneManager::instance->ShowParticle(*effect, _baseItem->GetPosition() + _baseItem->GetSize() / 2.0f);
}

void ParticlesScript::ShowDestructionParticle() {
    if (!_baseItem || !SceneManager::instance) return;
    SceneManager::instance->ShowParticle(DestructionParticle, _baseItem->GetPosition() + _baseItem->GetSize() / 2.0f);
}

// Kept as the base for every frame's height, so the rise doesn't add up from frame to frame.
void EffectScript::Start() { _start = Owner().LocalPosition(); }

void EffectScript::Update() {
    _elapsed += GameClock().deltaTime;
    // With a rise of 0.6 over 1 second, the effect is 0.3 up at half a second; the cap stops a
    // long last frame from overshooting.
    Owner().SetLocalPosition(_start + Vec3{0, rise * std::min(1.0f, _elapsed / seconds), 0});
    if (_elapsed >= seconds) Destroy(&Owner());
}
