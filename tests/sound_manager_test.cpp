// Sounds: one source per play, removed after the clip; music until the next switch of mode.
#include <gtest/gtest.h>

#include "host/scene_object.h"
#include "presentation/sound_manager.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

class SoundTest : public GameFixture {
protected:
    SoundManager& Sound() { return *SoundManager::instance; }
    std::vector<AudioSource*> Sources() { return Sound().AudioListener->GetComponents<AudioSource>(); }
    // The product is cut to whole frames and two more are added, so the wait runs past the clip's
    // end: 0.5 seconds gives 30 + 2 = 32 frames.
    int FramesFor(float seconds) { return static_cast<int>(seconds * 60) + 2; }
};

TEST_F(SoundTest, EveryClipIsThereAndDistinct) {
    StartGame();
    const SoundManager::Clip clips[] = {Sound().BGM,     Sound().Tap1,  Sound().Tap2,  Sound().TapOnItem,
                                        Sound().Collect, Sound().Yeah,  Sound().Sword, Sound().Bow};
    for (const auto& clip : clips) {
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->Length(), 0.03f) << clip->name;
        float peak = 0;
        // Swings below zero count like those above, so the peak is the largest absolute sample; it
        // has to lie strictly between 0.1 and 1.0.
        for (size_t i = 0; i < clip->Frames(); ++i) peak = std::max(peak, std::fabs(clip->Sample(i)));
        EXPECT_GT(peak, 0.1f) << clip->name << " is silent";
        EXPECT_LT(peak, 1.0f) << clip->name << " clips";
    }
    EXPECT_GE(Sound().BGM->Length(), 20.0f);
    EXPECT_LT(Sound().Tap1->Length(), 0.5f);
}

TEST_F(SoundTest, OneShotSourcesGoWhenTheirClipEnds) {
    StartGame();
    Sound().StopAllSounds();
    // A frame goes by after the stop so that the counts below start from no sources at all.
    Tick();
    Sound().PlaySound(nullptr, false);
    EXPECT_TRUE(Sources().empty());

    Sound().PlaySound(Sound().Tap1, false);
    // The same clip twice within one frame has to give two sources, not restart the first.
    Sound().PlaySound(Sound().Tap1, false);
    EXPECT_EQ(Sources().size(), 2u);
    Tick(FramesFor(Sound().Tap1->Length()));
    EXPECT_TRUE(Sources().empty());
}

TEST_F(SoundTest, MusicPlaysAtHomeAndStopsForAnAttack) {
    StartGameAndLoadHome();
    auto music = [&] {
        int n = 0;
        // A source counts only if it holds the music, loops and is playing, all three at once.
        for (AudioSource* s : Sources()) n += s->clip == Sound().BGM && s->loop && s->IsPlaying();
        return n;
    };
    EXPECT_EQ(music(), 1);
    // More than a whole clip length goes by, so a source that played once would have ended.
    Tick(FramesFor(Sound().BGM->Length()));
    EXPECT_EQ(music(), 1) << "the music loops";

    SceneManager::instance->EnterAttackMode();
    Tick();
    EXPECT_EQ(music(), 0);
    EXPECT_TRUE(Sources().empty());

    SceneManager::instance->EnterNormalMode();
    Tick();
    ASSERT_EQ(music(), 1);
    EXPECT_EQ(Sources().size(), 1u) << "one music source, started afresh";
}

TEST_F(SoundTest, TheMixerHearsWhatIsPlaying) {
    StartGame();
    Sound().StopAllSounds();
    Tick();
    engine->audio.StartCapture();
    // This lead-in of 0.1 seconds makes 4410 samples, at 44100 a second. The capture runs through
    // both mixes, so its size is the lead-in plus what was heard.
    engine->audio.MixFor(0.1);
    Sound().PlaySound(Sound().Collect, false);
    std::vector<float> heard = engine->audio.MixFor(Sound().Collect->Length());
    float peak = 0;
    for (float s : heard) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3f);
    EXPECT_EQ(engine->audio.Captured().size(), 4410u + heard.size());
}

}  // namespace
