// Work put off or done ahead that must give what doing it there and then gives: pictures
// decoded by the worker pool or on first need, sound advanced without being mixed, the
// pointer's widget answer kept over quiet frames, and the active flag kept between changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/assets.h"
#include "host/audio.h"
#include "host/engine.h"
#include "host/event_system.h"
#include "host/log.h"
#include "host/picture_pool.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "host/storage.h"
#include "support/temp_dir.h"
#include "synth.h"

namespace {

// --- Pictures -------------------------------------------------------------------------

// Every way of loading gives the same picture; a damaged file is said once, naming it.
TEST(HostLoading, PicturesDecodedAheadOrOnFirstNeedEqualThoseDecodedAtOnce) {
    TempDir dir;
    // A sheet with holes and part-transparent pixels, a solid one, and one whose header is
    // fine but whose data is not.
    std::vector<uint8_t> holes(70 * 5 * 4, 0), solid(3 * 2 * 4, 255);
    for (size_t i = 0; i < holes.size(); i += 4)
        if ((i / 4) % 3 != 0) holes[i] = holes[i + 1] = 200, holes[i + 3] = static_cast<uint8_t>(i % 256);
    ASSERT_TRUE(WritePng(dir / "Holes.png", 70, 5, holes));
    ASSERT_TRUE(WritePng(dir / "Solid.png", 3, 2, solid));
    std::string cut = Storage::ReadAllText(dir / "Holes.png").value();
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(Storage::WriteAllText(dir / "Cut.png", cut));
    Assets::SetSearchPath({dir.Path()});

    // Decoded there and then, as before any of this.
    const std::shared_ptr<const Texture> expected[] = {ReadTextureFile(dir / "Holes.png"),
                                                       ReadTextureFile(dir / "Solid.png")};
    const PictureLoading modes[] = {PictureLoading::AHEAD, PictureLoading::ON_FIRST_NEED};
    for (PictureLoading mode : modes) {
        SCOPED_TRACE(mode == PictureLoading::AHEAD ? "ahead" : "on first need");
        // A name per mode: LoadTexture keeps what it loaded once.
        const std::string tag = mode == PictureLoading::AHEAD ? "A" : "N";
        for (const char* name : {"Holes", "Solid", "Cut"})
            ASSERT_TRUE(Storage::WriteAllText(dir / (tag + name + ".png"),
                                              Storage::ReadAllText(dir / (std::string(name) + ".png")).value()));
        SetPictureLoading(mode);
        LogCapture log;
        for (int i = 0; i < 2; ++i) {
            const char* name = i == 0 ? "Holes" : "Solid";
            const std::shared_ptr<const Texture>& want = expected[i];
            const std::shared_ptr<const Texture> got = LoadTexture(tag + name);
            ASSERT_TRUE(want && got) << name;
            EXPECT_EQ(got->width, want->width) << name;
            EXPECT_EQ(got->height, want->height) << name;
            got->EnsureDecoded();
            EXPECT_EQ(got->pixels, want->pixels) << name;
            EXPECT_EQ(got->ink, want->ink) << name;
            EXPECT_EQ(got->opaque, want->opaque) << name;
        }
        const std::shared_ptr<const Texture> cutTexture = LoadTexture(tag + "Cut");
        if (cutTexture) cutTexture->EnsureDecoded();  // put off: the damage shows when decoded
        EXPECT_TRUE(!cutTexture || cutTexture->ink.empty()) << "no ink from a damaged file";
        size_t lines = 0;
        for (const LogCapture::Line& l : log.Lines())
            lines += l.level == LogLevel::ERROR && l.text.find(dir / (tag + "Cut.png")) != std::string::npos;
        EXPECT_EQ(lines, 1u) << "one error line naming the damaged file";
    }
    SetPictureLoading(PictureLoading::AT_ONCE);
    Assets::SetSearchPath({});
}

// The frame thread takes what a worker finished, waits for one being decoded, and decodes
// itself what no worker has begun; a file taken once or never queued is left to the caller.
TEST(HostLoading, ThePoolHandsOverEachPictureOnce) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i) {
        std::vector<uint8_t> pixels(static_cast<size_t>(40 + i) * 30 * 4, static_cast<uint8_t>(i * 10));
        files.push_back(dir / ("P" + std::to_string(i) + ".png"));
        ASSERT_TRUE(WritePng(files.back(), 40 + i, 30, pixels));
    }
    PicturePool::Start(files, 2);
    // Backwards, so that some are still waiting, some being decoded and some done when asked.
    for (size_t i = files.size(); i-- > 0;) {
        std::optional<ReadyPicture> got = PicturePool::Take(files[i]);
        ASSERT_TRUE(got && got->picture) << files[i];
        const ReadyPicture want = DecodePictureFile(files[i]);
        EXPECT_EQ(got->picture->width, want.picture->width);
        EXPECT_EQ(got->picture->pixels, want.picture->pixels);
        EXPECT_EQ(got->mask.ink, want.mask.ink);
        EXPECT_FALSE(PicturePool::Take(files[i])) << "taken once";
    }
    EXPECT_FALSE(PicturePool::Take(dir / "Other.png")) << "never queued";
    PicturePool::Stop();
}

// --- Sound ------------------------------------------------------------------------------

// Sources advanced without mixing stand where mixing would have left them: the same ones
// play, and the next mix sounds the same.
TEST(HostLoading, SoundAdvancedUnmixedEndsAndGoesOnAsMixedSoundDoes) {
    struct Case {
        const char* what;
        int rate;
        size_t length;
        bool loop;
    };
    const Case cases[] = {
        {"one-shot at the mixer's rate", AudioMixer::kSampleRate, 3000, false},
        {"loop at the mixer's rate", AudioMixer::kSampleRate, 1000, true},
        {"one-shot at half the rate", AudioMixer::kSampleRate / 2, 1500, false},
        {"loop at another rate", 48000, 777, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> samples(c.length);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 200) / 256.0f - 0.25f;
        auto clip = std::make_shared<AudioClip>();
        clip->sampleRate = c.rate;
        clip->SetSamples(samples);
        // What the sources do over frames of uneven length (as a window's are), each frame
        // either mixed or only advanced, then heard for a moment.
        struct Heard {
            std::vector<bool> playing;
            std::vector<std::vector<float>> after;
        };
        const auto run = [&](bool mix) {
            Engine engine;
            auto* s = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
            s->clip = clip;
            s->loop = c.loop;
            s->Play();
            Heard heard;
            for (int frame = 0; frame < 12; ++frame) {
                const double seconds = (frame % 3 + 1) / 97.0;
                if (mix)
                    engine.audio.MixFor(seconds);
                else
                    engine.audio.AdvanceFor(seconds);
                heard.playing.push_back(s->IsPlaying());
                heard.after.push_back(engine.audio.MixFor(1 / 600.0));
            }
            return heard;
        };
        const Heard mixed = run(true), advanced = run(false);
        EXPECT_EQ(advanced.playing, mixed.playing);
        EXPECT_EQ(advanced.after, mixed.after);
        EXPECT_EQ(mixed.playing.back(), c.loop) << "a one-shot has ended, a loop goes on";
    }
}

// A clip from a file knows its length at once and gives its samples when first read or mixed.
TEST(HostLoading, AClipLoadedUndecodedHasItsLengthAndSamples) {
    TempDir dir;
    std::vector<float> samples(4410);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 64) / 64.0f - 0.5f;
    ASSERT_TRUE(WriteWav(dir / "Beep.wav", samples, AudioMixer::kSampleRate));
    Assets::SetSearchPath({dir.Path()});
    const std::shared_ptr<const AudioClip> clip = Assets::LoadClip("Beep");
    const std::optional<AudioClip> want = ReadWav(dir / "Beep.wav");
    ASSERT_TRUE(clip && want);
    EXPECT_FALSE(clip->undecodedFile.empty()) << "nothing decoded before it is needed";
    EXPECT_EQ(clip->Frames(), want->Frames());
    EXPECT_FLOAT_EQ(clip->Length(), 0.1f);
    EXPECT_EQ(clip->Sample(100), want->Sample(100));
    EXPECT_EQ(clip->pcm, want->pcm);
    EXPECT_TRUE(clip->undecodedFile.empty()) << "decoded once";
    Assets::SetSearchPath({});
}

// A clip whose file is on no folder of the path is made by the synthesizer, when first needed,
// with the very samples its file holds, whatever the clip.
TEST(HostLoading, EverySynthesizedClipHasTheLengthAndSamplesOfItsFile) {
    TempDir empty;
    Assets::SetSearchPath({empty.Path()});
    ASSERT_FALSE(synth::Clips().empty());
    for (const synth::Clip& recipe : synth::Clips()) {
        const std::string name = std::string("Sounds/") + recipe.name;
        SCOPED_TRACE(name);
        const std::optional<AudioClip> file = ReadWav(std::string(STOCKADE_GENERATED_ASSETS) + "/" + name + ".wav");
        const std::shared_ptr<const AudioClip> made = Assets::LoadClip(name);
        ASSERT_TRUE(file && made);
        EXPECT_FALSE(made->Decoded()) << "nothing made before it is needed";
        EXPECT_EQ(made->Frames(), file->Frames());
        EXPECT_EQ(made->sampleRate, file->sampleRate);
        made->EnsureDecoded();
        EXPECT_TRUE(made->pcm == file->pcm) << "the samples differ";
        EXPECT_EQ(Assets::LoadClip(name), made) << "made once and kept";
    }
    LogCapture log;
    EXPECT_EQ(Assets::LoadClip("Sounds/Nothing"), nullptr) << "a clip nobody knows is still missing";
    EXPECT_EQ(log.Lines().size(), 1u);
    Assets::SetSearchPath({});
}

// --- The pointer over widgets --------------------------------------------------------------

class CountingTarget : public PointerTarget {
public:
    bool IsOver(Vec2) const override {
        ++asked;
        return over;
    }
    bool HoldsPress() const override { return holding; }
    mutable int asked = 0;
    bool over = true;
    bool holding = false;
};

TEST(HostLoading, ThePointerIsLookedUnderOnceAFrameAndNotWhileNothingHappens) {
    Engine engine;
    auto* events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    CountingTarget target;
    events->AddTarget(&target);
    engine.Tick(1 / 60.0, 1 / 60.0);
    struct Step {
        const char* what;
        void (*input)(Input&, CountingTarget&);
        int asked;  // looks under the pointer this frame, asked twice
    };
    const Step steps[] = {
        {"the first question", [](Input&, CountingTarget&) {}, 1},
        {"a quiet frame after a quiet one", [](Input&, CountingTarget&) {}, 0},
        {"a move", [](Input& in, CountingTarget&) { in.MovePointer({10, 20}); }, 1},
        {"quiet again: the pointer rests where it moved to", [](Input&, CountingTarget&) {}, 0},
        {"a press", [](Input& in, CountingTarget&) { in.Press(0); }, 1},
        {"held", [](Input&, CountingTarget&) {}, 1},
        {"let go", [](Input& in, CountingTarget& t) { in.Release(0), t.holding = true; }, 1},
        {"quiet, a press still held by a canvas", [](Input&, CountingTarget& t) { t.holding = false; }, 1},
        {"quiet at last", [](Input&, CountingTarget&) {}, 0},
        {"the wheel", [](Input& in, CountingTarget&) { in.Scroll(1); }, 1},
    };
    for (const Step& step : steps) {
        engine.input.BeginFrame();
        step.input(engine.input, target);
        engine.Tick(1 / 60.0, 1 / 60.0);
        target.asked = 0;
        EXPECT_TRUE(events->IsPointerOverGameObject()) << step.what;
        EXPECT_TRUE(events->IsPointerOverGameObject()) << step.what;
        EXPECT_EQ(target.asked, step.asked) << step.what;
    }
    events->RemoveTarget(&target);
}

// --- The active flag ----------------------------------------------------------------------

TEST(HostLoading, ActiveInHierarchyFollowsEveryChangeAboveIt) {
    Engine engine;
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B", a);
    SceneObject* c = SceneObject::Create("C", b);
    SceneObject* other = SceneObject::Create("Other");
    struct Step {
        const char* what;
        void (*change)(SceneObject* a, SceneObject* b, SceneObject* c, SceneObject* other);
        bool active;  // C's answer after it
    };
    const Step steps[] = {
        {"all active", [](SceneObject*, SceneObject*, SceneObject*, SceneObject*) {}, true},
        {"the grandparent off", [](SceneObject* a, SceneObject*, SceneObject*, SceneObject*) { a->SetActive(false); }, false},
        {"moved under an active root", [](SceneObject*, SceneObject* b, SceneObject*, SceneObject*) { b->SetParent(nullptr); }, true},
        {"that root off", [](SceneObject*, SceneObject* b, SceneObject*, SceneObject* o) { b->SetParent(o), o->SetActive(false); }, false},
        {"itself moved out", [](SceneObject*, SceneObject*, SceneObject* c, SceneObject*) { c->SetParent(nullptr); }, true},
        {"itself off", [](SceneObject*, SceneObject*, SceneObject* c, SceneObject*) { c->SetActive(false); }, false},
    };
    for (const Step& step : steps) {
        c->ActiveInHierarchy();  // asked before each change, so an answer kept too long shows
        step.change(a, b, c, other);
        EXPECT_EQ(c->ActiveInHierarchy(), step.active) << step.what;
    }
}

}  // namespace
