// Picking an item under the pointer among 500, as a tap does: the engine's ray cast, which
// keeps each box's world shape until its object moves, against a plain cast that works every
// box's world transform out afresh on every ray (the baseline, in the same run).
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include "host/camera.h"
#include "host/engine.h"
#include "host/physics.h"
#include "host/random.h"
#include "host/scene_object.h"

namespace {
constexpr int kItems = 500;
constexpr int kRays = 256;

// The game's view: turned 45 degrees, looking 30 degrees down at the middle of the ground.
struct PickingScene {
    Engine engine;
    Camera* camera = nullptr;
    std::vector<BoxCollider*> boxes;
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
        }
        for (int i = 0; i < kRays; ++i)
            rays.push_back(
                camera->ScreenPointToRay({random.Range(0.0f, 1280.0f), random.Range(0.0f, 720.0f)}));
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
