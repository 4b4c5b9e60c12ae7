// Picking an item under the pointer among 500, as a tap does: every box the ray meets, then
// the picture drawn in front with ink under the pointer (BM_PickItemByInkAmong500), against
// the nearest box alone (the old rule, the baseline in the same run); and the engine's
// nearest-box cast, which keeps each box's world shape until its object moves, against a
// plain cast that works every box's world transform out afresh on every ray.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include "host/camera.h"
#include "host/engine.h"
#include "host/physics.h"
#include "host/random.h"
#include "host/render.h"
#include "host/scene_object.h"

namespace {
constexpr int kItems = 500;
constexpr int kRays = 256;

// The game's view: turned 45 degrees, looking 30 degrees down at the middle of the ground.
struct PickingScene {
    Engine engine;
    Camera* camera = nullptr;
    std::vector<BoxCollider*> boxes;
    std::vector<Vec2> points;
    std::vector<Ray> rays;
    int layer = 0;

    PickingScene() {
        layer = LayerMask::Define("BenchItems");
        SceneObject* view = SceneObject::Create("Camera");
        view->SetLocalPosition({-11.74f, 30, -11.74f});
        view->SetLocalRotation(Quat::Euler(30, 45, 0));
        camera = view->AddComponent<Camera>();
        camera->orthographicSize = 20;
        // Items under a container under the scene's own object, as in the game.
        SceneObject* items = SceneObject::Create("Items", SceneObject::Create("Scene"));
        auto material = std::make_shared<Material>(Material{House(), 3200});
        Random random(7);
        for (int i = 0; i < kItems; ++i) {
            SceneObject* o = SceneObject::Create("Item", items);
            const int size = random.Range(1, 4);
            o->SetLocalPosition({static_cast<float>(random.Range(0, 44 - size)), 0,
                                 static_cast<float>(random.Range(0, 44 - size))});
            o->SetLocalScale(Vec3::One() * static_cast<float>(size));
            o->layer = layer;
            auto* box = o->AddComponent<BoxCollider>();
            box->center = {0.5f, 0.5f, 0.5f};
            boxes.push_back(box);
            // As an item's picture stands: facing the viewer over the footprint's middle,
            // about as wide as the footprint's diamond and rising a little above its box.
            SceneObject* stack = SceneObject::Create("RenderQuads", o);
            stack->SetLocalPosition({0.5f, 0, 0.5f});
            stack->SetLocalRotation(Quat::Euler(30, 45, 0));
            SceneObject* picture = SceneObject::Create("Quad", stack);
            picture->SetLocalPosition({0, 0.6f, 0});
            picture->SetLocalScale({1.41f, 1.3f, 1});
            picture->AddComponent<QuadRenderer>()->material = material;
        }
        for (int i = 0; i < kRays; ++i) {
            points.push_back({random.Range(0.0f, 1280.0f), random.Range(0.0f, 720.0f)});
            rays.push_back(camera->ScreenPointToRay(points.back()));
        }
    }

    // A house of 128 x 128 texels: a diamond of ground under walls and a gable, clear corners.
    static std::shared_ptr<const Texture> House() {
        constexpr int n = 128;
        std::vector<uint8_t> pixels(n * n * 4, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = std::fabs(static_cast<float>(x) - n / 2.0f) / (n / 2.0f);
                const bool ground = dx + std::fabs(static_cast<float>(y) - 0.8f * n) / (0.2f * n) <= 1;
                const bool walls = y >= 0.4f * n && y <= 0.8f * n && dx <= 0.9f;
                const bool gable = y >= 0.1f * n && y < 0.4f * n && dx <= (static_cast<float>(y) / n - 0.1f) * 3;
                if (ground || walls || gable) pixels[static_cast<size_t>(y * n + x) * 4 + 3] = 255;
            }
        return MakeTexture("House", n, n, std::move(pixels));
    }
};

PickingScene& Scene() {
    static PickingScene scene;
    return scene;
}

// The baseline: every box's inverse world transform on every ray.
const BoxCollider* PlainRaycast(const std::vector<BoxCollider*>& boxes, const Ray& ray, float maxDistance) {
    const BoxCollider* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const BoxCollider* box : boxes) {
        if (!box->IsActiveAndEnabled()) continue;
        const Mat4 toLocal = box->Owner().LocalToWorld().Inverse();
        const Vec3 o = toLocal.MultiplyPoint(ray.origin), d = toLocal.MultiplyVector(ray.direction);
        const Vec3 lo = box->center - box->size / 2.0f, hi = box->center + box->size / 2.0f;
        float enter = -std::numeric_limits<float>::infinity(), exit = std::numeric_limits<float>::infinity();
        const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z}, l[3] = {lo.x, lo.y, lo.z},
                    h[3] = {hi.x, hi.y, hi.z};
        bool missed = false;
        for (int a = 0; a < 3 && !missed; ++a) {
            if (dd[a] == 0) {
                missed = oo[a] < l[a] || oo[a] > h[a];
                continue;
            }
            float t0 = (l[a] - oo[a]) / dd[a], t1 = (h[a] - oo[a]) / dd[a];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            exit = std::min(exit, t1);
            missed = enter > exit;
        }
        if (missed || enter < 0 || enter > maxDistance || enter >= bestDistance) continue;
        best = box;
        bestDistance = enter;
    }
    return best;
}

void BM_PickItemAmong500(benchmark::State& state) {
    PickingScene& scene = Scene();
    const int mask = 1 << scene.layer;
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        RaycastHit hit;
        hits += Physics::Raycast(scene.rays[i++ % kRays], &hit, 1000, mask);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PickItemAmong500);

// The picking a tap does: of the items whose boxes the ray meets, the one whose picture is
// drawn in front with ink under the pointer, else the nearest box.
const BoxCollider* PickByInk(const PickingScene& scene, size_t ray, int mask, bool* byInk) {
    static std::vector<RaycastHit> hits;
    static std::vector<const QuadRenderer*> quads;
    *byInk = false;
    if (!Physics::RaycastAll(scene.rays[ray], 1000, mask, hits)) return nullptr;
    quads.clear();
    for (const RaycastHit& hit : hits)
        quads.push_back(hit.collider->Owner().Child(0)->Child(0)->GetComponent<QuadRenderer>());
    const int front = FrontQuadWithInkAt(*scene.camera, scene.points[ray], quads);
    *byInk = front >= 0;
    return hits[front >= 0 ? static_cast<size_t>(front) : 0].collider;
}

void BM_PickItemByInkAmong500(benchmark::State& state) {
    PickingScene& scene = Scene();
    const int mask = 1 << scene.layer;
    size_t i = 0, hits = 0, byInk = 0, changed = 0;
    for (auto _ : state) {
        const size_t ray = i++ % kRays;
        bool inked = false;
        const BoxCollider* picked = PickByInk(scene, ray, mask, &inked);
        benchmark::DoNotOptimize(picked);
        hits += picked != nullptr;
        byInk += inked;
    }
    // Once per ray, out of the timing: how often the picture picks another item than the box.
    for (size_t ray = 0; ray < kRays; ++ray) {
        bool inked = false;
        RaycastHit nearest;
        const BoxCollider* picked = PickByInk(scene, ray, mask, &inked);
        changed += Physics::Raycast(scene.rays[ray], &nearest, 1000, mask) && nearest.collider != picked;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hit share"] = static_cast<double>(hits) / n;
    state.counters["ink share"] = static_cast<double>(byInk) / n;
    state.counters["changed share"] = static_cast<double>(changed) / kRays;
}
BENCHMARK(BM_PickItemByInkAmong500);

void BM_PickItemAmong500Plain(benchmark::State& state) {
    PickingScene& scene = Scene();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(PlainRaycast(scene.boxes, scene.rays[i++ % kRays], 1000));
}
BENCHMARK(BM_PickItemAmong500Plain);

// Both casts pick the same item for every ray (checked once, reported as a counter).
void BM_PickAgreement(benchmark::State& state) {
    PickingScene& scene = Scene();
    const int mask = 1 << scene.layer;
    int disagreements = 0;
    for (auto _ : state) {
        disagreements = 0;
        for (const Ray& ray : scene.rays) {
            RaycastHit hit;
            const BoxCollider* fast = Physics::Raycast(ray, &hit, 1000, mask) ? hit.collider : nullptr;
            disagreements += fast != PlainRaycast(scene.boxes, ray, 1000);
        }
    }
    state.counters["disagreements"] = disagreements;
}
BENCHMARK(BM_PickAgreement)->Iterations(1);
}  // namespace
