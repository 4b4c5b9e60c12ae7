// The sound mixer and WAV files, and the orthographic camera's screen mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

// Clips keep 16-bit steps: the tests use samples that 16 bits hold exactly.
std::shared_ptr<const AudioClip> MakeClip(const std::vector<float>& samples, int rate = AudioMixer::kSampleRate) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "test";
    // With the default rate one sample gives one mixed frame, so the expected lists can be read
    // straight from the samples.
    clip->sampleRate = rate;
    clip->SetSamples(samples);
    return clip;
}

// The tests create their Engine before calling this, since Create takes no engine as an argument.
// The source lives on its scene object, so the caller does not delete the returned pointer.
AudioSource* MakeSource(std::shared_ptr<const AudioClip> clip, bool loop = false, float volume = 1.0f) {
    auto* s = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->loop = loop;
    s->volume = volume;
    return s;
}

std::vector<float> Mix(Engine& engine, size_t frames) {
    // No clip here can produce 123, so a frame the mixer failed to write stands out at once.
    std::vector<float> out(frames, 123.0f);  // overwritten, not added to
    engine.audio.Mix(out.data(), frames);
    return out;
}

TEST(HostAudio, AOneShotSourcePlaysItsClipOnceThenStops) {
    Engine engine;
    const std::vector<float> samples = {0.125f, -0.25f, 0.375f, -0.5f, 0.625f};
    AudioSource* s = MakeSource(MakeClip(samples));
    // Started before the first mix, so the four silent frames belong to the captured sound too.
    engine.audio.StartCapture();
    EXPECT_EQ(Mix(engine, 4), std::vector<float>(4, 0.0f)) << "silence before Play";

    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(engine.audio.PlayingCount(), 1u);
    // The clip is split into three frames and two, which shows that the source keeps its place
    // between mixes.
    std::vector<float> out = Mix(engine, 3);
    EXPECT_EQ(out, (std::vector<float>{0.125f, -0.25f, 0.375f}));
    out = Mix(engine, 2);
    EXPECT_EQ(out, (std::vector<float>{-0.5f, 0.625f}));
    // The source stops with the mix that uses its last sample; it does not need a further one to
    // notice the end.
    EXPECT_FALSE(s->IsPlaying()) << "done at the end of its clip";
    EXPECT_EQ(engine.audio.PlayingCount(), 0u);
    EXPECT_EQ(Mix(engine, 3), std::vector<float>(3, 0.0f));

    // Played again it starts over, and a longer mix pads with silence.
    s->Play();
    out = Mix(engine, 8);
    EXPECT_EQ(out, (std::vector<float>{0.125f, -0.25f, 0.375f, -0.5f, 0.625f, 0, 0, 0}));
    EXPECT_FALSE(s->IsPlaying());

    // Four silent frames, the clip in its two parts, three silent frames and the mix of eight:
    // twenty in all.
    std::vector<float> expected(4, 0.0f);
    expected.insert(expected.end(),
                    {0.125f, -0.25f, 0.375f, -0.5f, 0.625f, 0, 0, 0, 0.125f, -0.25f, 0.375f, -0.5f, 0.625f, 0, 0, 0});
    EXPECT_EQ(engine.audio.Captured(), expected) << "everything mixed while capturing is kept";
}

TEST(HostAudio, LoopingAndLayeredSourcesAddUp) {
    Engine engine;
    AudioSource* loop = MakeSource(MakeClip({0.125f, 0.25f, 0.375f}), true);
    // Volume 2 doubles the samples to 0.125, which is what the first two frames gain over the loop
    // alone.
    AudioSource* blip = MakeSource(MakeClip({0.0625f, 0.0625f}), false, 2.0f);
    loop->Play();
    blip->Play();
    std::vector<float> out = Mix(engine, 7);
    // The first frame is 0.125 + 0.125 and the second 0.25 + 0.125. From the third on only the
    // loop is heard, and it starts over at the fourth.
    const std::vector<float> expected = {0.25f, 0.375f, 0.375f, 0.125f, 0.25f, 0.375f, 0.125f};
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << "sample " << i;
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_FALSE(blip->IsPlaying());
    out = Mix(engine, 44100);
    EXPECT_TRUE(loop->IsPlaying()) << "a loop keeps going";
    // Seven frames were mixed before, so this is frame 44106 since Play, counted from 0. That
    // divides by 3 without a remainder, and the loop is back at its first sample, 0.125.
    EXPECT_NEAR(out[44099], 0.125f * static_cast<float>(1 + (44099 + 7) % 3), 1e-6f);

    // A clip at half the mixer's rate lasts twice as long.
    AudioSource* slow = MakeSource(MakeClip({0.25f, 0.5f}, AudioMixer::kSampleRate / 2));
    // Silenced so that the slow clip is heard alone.
    loop->Stop();
    EXPECT_FALSE(loop->IsPlaying());
    slow->Play();
    out = Mix(engine, 5);
    // Each sample is held for two frames and not blended into the next, and the clip ends after
    // the fourth.
    EXPECT_EQ(out, (std::vector<float>{0.25f, 0.25f, 0.5f, 0.5f, 0}));

    // Loud layers are limited instead of wrapping around.
    for (int i = 0; i < 4; ++i) MakeSource(MakeClip({0.9f}))->Play();
    out = Mix(engine, 1);
    EXPECT_GT(out[0], 0.8f);
    EXPECT_LE(out[0], 1.0f);
}

TEST(HostAudio, MixForCarriesTheFractionOfASample) {
    // Some rates divide 44100 evenly and some do not: 60 gives 735 frames a call, 144 gives
    // 306.25. Dropping the quarter would lose 36 frames in each second.
    for (int fps : {60, 144, 30, 50, 7, 1000}) {
        SCOPED_TRACE(fps);
        Engine engine;
        size_t total = 0;
        // The total is checked after each second, so an error that builds up slowly shows as well
        // as one in the first second.
        for (int second = 0; second < 3; ++second) {
            for (int i = 0; i < fps; ++i) total += engine.audio.MixFor(1.0 / fps).size();
            EXPECT_EQ(total, static_cast<size_t>(44100 * (second + 1)));
        }
    }
    Engine engine;
    // At 60 calls a second no single call may be a frame short or long, even though 1.0 / 60 is
    // not exact in binary.
    for (int i = 0; i < 60; ++i) ASSERT_EQ(engine.audio.MixFor(1.0 / 60).size(), 735u);
}

TEST(HostAudio, WavFilesRoundTripWithinOneQuantisationStep) {
    TempDir dir;
    std::vector<float> samples;
    // The ramp runs from -1 to 1 in steps of a thousandth and fills indexes 0 to 2000, so the
    // first of the extra samples lands at 2001.
    for (int i = 0; i <= 2000; ++i) samples.push_back(-1.0f + i / 1000.0f);
    samples.insert(samples.end(), {0.0f, 0.99f, -0.99f, 0.999f, 1.0f, -1.0f, 0.5f, 1.5f, -3.0f});
    // The rate differs from the mixer's, so a reader that assumed the usual rate would be caught.
    ASSERT_TRUE(WriteWav(dir / "out.wav", samples, 22050));

    std::string error;
    auto clip = ReadWav(dir / "out.wav", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->sampleRate, 22050);
    ASSERT_EQ(clip->Frames(), samples.size());
    EXPECT_NEAR(clip->Length(), samples.size() / 22050.0f, 1e-6f);
    // Sixteen bits divide the range into steps of this size, and 1.0 itself lies one step beyond
    // the largest value they hold, so an exact match cannot be asked for.
    const float step = 1.0f / 32768;
    for (size_t i = 0; i < samples.size(); ++i) {
        const float want = std::fmax(-1.0f, std::fmin(1.0f, samples[i]));  // out of range is clipped
        ASSERT_NEAR(clip->Sample(i), want, step) << "sample " << i << " = " << samples[i];
    }
    EXPECT_EQ(clip->Sample(2001), 0.0f) << "silence stays exact";

    // It begins with the right four letters, so a reader that looked at those alone would accept
    // it.
    ASSERT_TRUE(Storage::WriteAllText(dir / "garbage.wav", "RIFF....not a wave"));
    for (const char* bad : {"missing.wav", "garbage.wav"}) {
        // Cleared for each file, so a message left by the one before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(ReadWav(dir / bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// --- Camera -----------------------------------------------------------------------

float DistanceToRay(const Ray& ray, Vec3 p) { return Vec3::Cross(p - ray.origin, ray.direction).Magnitude(); }

TEST(HostCamera, ScreenPointsAndRaysAreInverses) {
    Engine engine;
    SceneObject* rig = SceneObject::Create("CameraRig");
    rig->SetLocalPosition({-30, 40, -30});
    // Turned about two axes, so a mix-up of axes or of the order of rotations cannot cancel out.
    rig->SetLocalRotation(Quat::Euler(30, 45, 0));
    auto* cam = rig->AddComponent<Camera>();
    cam->orthographicSize = 10;
    cam->SetViewport(1280, 720);
    EXPECT_FLOAT_EQ(cam->Aspect(), 1280.0f / 720.0f);

    // The points lie at different heights and on both sides of the origin, so the depth differs
    // from one to the next.
    const Vec3 points[] = {{0, 0, 0}, {12, 0, 7}, {-8, 3, 20}, {5, -2, -4}, {30, 0, 30}};
    for (Vec3 p : points) {
        SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ", " << p.z << ")");
        Vec3 screen = cam->WorldToScreenPoint(p);
        Ray ray = cam->ScreenPointToRay({screen.x, screen.y});
        EXPECT_NEAR(ray.direction.Magnitude(), 1.0f, 1e-5f);
        EXPECT_LT(DistanceToRay(ray, p), 1e-3f) << "the ray passes through the point";
        // z is the depth along the view, so walking it from the near plane lands on the point.
        EXPECT_LT(Vec3::Distance(ray.GetPoint(screen.z - cam->nearClipPlane), p), 1e-3f);
    }

    // The centre of the screen looks along the camera's forward axis.
    const Vec3 forward = rig->TransformDirection({0, 0, 1});
    // Half of 1280 by 720. In an orthographic view the rays are parallel, so it is the position
    // that makes this one pass through the camera.
    Ray centre = cam->ScreenPointToRay({640, 360});
    EXPECT_LT(Vec3::Distance(centre.direction, forward), 1e-5f);
    EXPECT_LT(DistanceToRay(centre, rig->WorldPosition()), 1e-4f);
    Vec3 ahead = cam->WorldToScreenPoint(rig->WorldPosition() + forward * 50);
    EXPECT_NEAR(ahead.x, 640, 1e-2f);
    EXPECT_NEAR(ahead.y, 360, 1e-2f);
    // The depth is measured from the camera itself and not from the near plane.
    EXPECT_NEAR(ahead.z, 50, 1e-3f);

    // The orthographic size is half the view's height: the top edge is 10 units above the centre.
    const Vec3 up = rig->TransformDirection({0, 1, 0}), right = rig->TransformDirection({1, 0, 0});
    Vec3 top = cam->WorldToScreenPoint(rig->WorldPosition() + forward * 50 + up * 10);
    // Ten units up are half the height, so y goes from 360 to 720: screen y grows upwards.
    EXPECT_NEAR(top.y, 720, 1e-2f);
    // The half width follows from the aspect, 10 * 1280 / 720 or about 17.8 units, and lands on
    // the right edge.
    Vec3 side = cam->WorldToScreenPoint(rig->WorldPosition() + forward * 50 + right * (10 * 1280.0f / 720));
    EXPECT_NEAR(side.x, 1280, 1e-2f);
}

}  // namespace
