// The headless backend: no window and no device, a fixed time step so that every
// run with the same seed and input is the same run.
#include "host/backend.h"

namespace {
struct HeadlessState {
    double step = 1.0 / 60;
    int width = 1280;
    int height = 720;
};

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(double step) { _s.step = step; }

    bool Init(const BackendConfig& config, std::string*) override {
        _s.width = config.width;
        _s.height = config.height;
        return true;
    }
    void Shutdown() override {}
    const char* Name() const override { return "headless"; }

    bool PollEvents() override { return true; }
    double FrameSeconds() override { return _s.step; }
    void Present() override {}

    int Width() const override { return _s.width; }
    int Height() const override { return _s.height; }
    bool HasWindow() const override { return false; }

    void Render(const DrawList&) override {}
    bool Screenshot(const std::string&, std::string* error) override {
        if (error) *error = "a run without a window draws no pictures";
        return false;
    }

    void QueueAudio(const std::vector<float>&) override {}
    bool HasAudioDevice() const override { return false; }

private:
    HeadlessState _s;
};
}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(double fixedStep) { return std::make_unique<HeadlessBackend>(fixedStep); }
