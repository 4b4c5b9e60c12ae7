// One-shot effects at an item: a burst of the collected resource, and debris when it falls.
//
//   item->Particles->ShowCollectionParticle("gold");   // coins at the footprint centre
//   item->Particles->ShowDestructionParticle();
#pragma once

#include <string>

#include "host/component.h"
#include "host/math.h"
#include "host/templates.h"

class BaseItemScript;

class ParticlesScript : public Component {
public:
    // Set in the item template.
    Template GoldCollectionParticle, ElixirCollectionParticle, WaterCollectionParticle, MoneyCollectionParticle;
    Template DestructionParticle;

    void SetData(BaseItemScript* baseItem) { _baseItem = baseItem; }
    void ShowCollectionParticle(const std::string& type);
    void ShowDestructionParticle();

private:
    BaseItemScript* _baseItem = nullptr;
};

// Plays its quad's sheet once from the first frame to the last, rising a little, then
// removes its object: what every effect template carries.
class EffectScript : public Component {
public:
    float seconds = 1;      // how long it plays
    float rise = 0.6f;      // world units it drifts up meanwhile
    void Start() override;
    void Update() override;

private:
    float _elapsed = 0;
    Vec3 _start{};
};
