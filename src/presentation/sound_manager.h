// The game's one sound player: every sound is a fresh source on one carrier object.
// One-shot sources are removed when their clip has had time to finish; looping ones
// only by StopAllSounds.
//
//   SoundManager::instance->PlaySound(SoundManager::instance->Collect, false);
//   SoundManager::instance->StopAllSounds();
#pragma once

#include <memory>

#include "host/audio.h"
#include "host/component.h"
#include "host/object.h"
#include "host/routine.h"

class SceneObject;

class SoundManager : public Component {
public:
    static SoundManager* instance;

    using Clip = std::shared_ptr<const AudioClip>;

    // Set in the scene.
    SceneObject* AudioListener = nullptr;
    Clip BGM, Tap1, Tap2, TapOnItem, Collect, Yeah, Sword, Bow;

    void Awake() override { instance = this; }
    void OnDestroy() override;

    // Plays `clip` once or looped; nothing for an absent clip.
    void PlaySound(const Clip& clip, bool loop);
    // Stops and removes every source on the carrier, looping or not.
    void StopAllSounds();

private:
    Routine _DestroyAfterPlay(Ref<AudioSource> source);
};
