// Playing and stopping sounds.
#include "presentation/sound_manager.h"

#include "host/engine.h"
#include "host/scene_object.h"

// Gives each sound its own source on the carrier object and leaves the removal of one-shots to a
// routine that waits out the clip's length.
SoundManager* SoundManager::instance = nullptr;

void SoundManager::OnDestroy() {
    // Another manager may have taken the pointer in its Awake; that one must stay.
    if (instance == this) instance = nullptr;
}

void SoundManager::PlaySound(const Clip& clip, bool loop) {
    if (!clip || !AudioListener) return;
    auto* source = AudioListener->AddComponent<AudioSource>();
    source->clip = clip;
    // The tune answers to the music volume, everything else to the effects'.
    if (clip == BGM) source->kind = AudioSource::Kind::MUSIC;
    source->Play();
    source->loop = loop;
    if (!loop) StartRoutine(_DestroyAfterPlay(source));
}

void SoundManager::StopAllSounds() {
    if (!AudioListener) return;
    for (AudioSource* source : AudioListener->GetComponents<AudioSource>()) {
        source->Stop();  // silent at once; the component goes at the end of the frame
        Destroy(source);
    }
}

Routine SoundManager::_DestroyAfterPlay(Ref<AudioSource> source) {
    co_await Wait(source ? source->clip->Length() : 0.0f);
    // StopAllSounds may have removed the source during the wait, so the reference is looked up
    // again.
    if (AudioSource* s = source.Get()) Destroy(s);
}
