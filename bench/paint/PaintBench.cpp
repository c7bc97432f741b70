// The paint kit's costs: one bullet splat and one painter decal on a painted wall (time and
// heap allocations each; the aim is none), and the first paint of an object once every layer
// is taken, with the memory the layers hold at the cap.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AllocationCounter.h"
#include "app/GameTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/render/PaintKit.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace
{
constexpr int SPOTS = 64;

// The shipped painter wall (9 x 4.5 x 0.3 m) 5 m ahead, with the shipped paint settings.
MeshRenderer& Wall(HeadlessWorld& world)
{
    RegisterGameTypes();
    Log::SetMinLevel(LogLevel::Error);
    PaintKit::ReloadSettings();
    MeshRenderer& r = world.Spawn<MeshRenderer>("Wall");
    r.meshScale = {9, 4.5f, 0.3f};
    r.Owner().SetPosition({0, 2.25f, 5});
    return r;
}

// Points spread over the wall's front, the same on every run.
std::vector<Vector3> Spots()
{
    std::vector<Vector3> spots;
    uint32_t s = 99;
    for (int i = 0; i < SPOTS; ++i) {
        s = s * 1664525u + 1013904223u;
        const float x = ((s >> 8) & 0xffff) / 65535.0f * 8.0f - 4.0f;
        s = s * 1664525u + 1013904223u;
        const float y = ((s >> 8) & 0xffff) / 65535.0f * 4.0f + 0.25f;
        spots.push_back({x, y, 4.85f});
    }
    return spots;
}

template <class Paint>
void MeasureEach(benchmark::State& state, const char* what, Paint&& paint)
{
    paint(0);  // the wall's layer is made here
    uint64_t allocations = 0;
    int64_t count = 0;
    int i = 0;
    for (auto _ : state) {
        const uint64_t before = AllocationCounter::Count();
        benchmark::DoNotOptimize(paint(i++ % SPOTS));
        allocations += AllocationCounter::Count() - before;
        ++count;
    }
    state.counters[std::string("allocs_per_") + what] = double(allocations) / double(count);
}

void BM_BulletSplat(benchmark::State& state)
{
    HeadlessWorld world;
    MeshRenderer& wall = Wall(world);
    const std::vector<Vector3> spots = Spots();
    const Color colors[] = {Color::Red, Color::Yellow, Color::Cyan, Color::Magenta};
    MeasureEach(state, "splat",
                [&](int i) { return PaintKit::Splat(wall.Owner(), spots[size_t(i)], Vector3::Back(), colors[i % 4]); });
}
BENCHMARK(BM_BulletSplat)->Unit(benchmark::kMicrosecond);

// The painter's decal from 5 m in front, at the picker's sizes (2: 0.5 m across; 4: 1 m).
void BM_PainterDecal(benchmark::State& state)
{
    HeadlessWorld world;
    MeshRenderer& wall = Wall(world);
    const std::vector<Vector3> spots = Spots();
    const Texture* decal = Textures::Find("decal_star");
    const PaintOptions options{static_cast<float>(state.range(0))};
    PaintKit::SetDecalColor(Color::White);
    MeasureEach(state, "decal", [&](int i) {
        PaintKit::SetDecalAngle(static_cast<float>(i * 37 % 360));
        const Vector3 from = spots[size_t(i)] + Vector3{0, 0, -5};
        return PaintKit::Paint(wall.Owner(), from, Quaternion::Identity(), decal, options);
    });
}
BENCHMARK(BM_PainterDecal)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// Every layer taken: each paint of a new object takes over the one painted longest ago
// (cleared and laid out again). The layers' memory is reported at the cap.
void BM_PaintAtTheCap(benchmark::State& state)
{
    HeadlessWorld world;
    Wall(world);
    const int cap = PaintKit::Settings().maxObjects;
    std::vector<GameObject*> boxes;
    for (int i = 0; i < cap * 2; ++i) {
        MeshRenderer& r = world.Spawn<MeshRenderer>("Crate");
        r.Owner().SetPosition({static_cast<float>(i) * 2.0f, 0.5f, 0});
        boxes.push_back(&r.Owner());
    }
    const Texture* decal = Textures::Find("decal_splat");
    auto paint = [&](int i) {
        GameObject& o = *boxes[size_t(i) % boxes.size()];
        return PaintKit::Paint(o, o.Position() + Vector3{0, 0, -2}, Quaternion::Identity(), decal, {2.0f});
    };
    for (int i = 0; i < cap; ++i)
        paint(i);
    int i = cap;
    uint64_t allocations = 0;
    int64_t count = 0;
    for (auto _ : state) {
        const uint64_t before = AllocationCounter::Count();
        benchmark::DoNotOptimize(paint(i++));
        allocations += AllocationCounter::Count() - before;
        ++count;
    }
    state.counters["allocs_per_paint"] = double(allocations) / double(count);
    state.counters["layers"] = PaintKit::LayerCount();
    state.counters["texture_size"] = PaintKit::Settings().textureSize;
    state.counters["MiB_at_cap"] = double(PaintKit::MemoryBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PaintAtTheCap)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
