// Steady frames of the Arena's player: the inventory's step, the screen-centre ray with
// the crosshair decision, automatic fire while "Fire1" is held, the gun's sway with its
// wall ray while the view swings, and the crosshair's spread. The aim is no heap
// allocation per frame.

#include <benchmark/benchmark.h>

#include "SceneBench.h"
#include "SteadyFrames.h"
#include "app/GameTypes.h"
#include "core/DataHandler.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "weapons/ProjectileBulletPool.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

namespace
{
constexpr int FRAMES = 600;

void BM_ArenaPlayerFiring(benchmark::State& state)
{
    Audio::ForceSilent(true);
    HeadlessWorld world;
    if (!LoadBenchScene(state, world, "Arena"))
        return;
    world.Step(2);
    // Hits on characters (health, damage numbers, their AI) are measured by their own
    // benchmarks: the gangster ahead steps out of the line and the shots meet the back wall.
    if (GameObject* gangster = world.FindObject("Gangster 2"))
        gangster->SetActive(false);
    WeaponHandler* inventory = WeaponHandler::Instance();
    if (!inventory || !inventory->GetWeapon("M4")) {
        state.SkipWithError("the arena's player has no inventory with an M4");
        return;
    }
    inventory->EquipeWeapon("M4");
    Weapon* rifle = inventory->currentWeapon.Get();
    rifle->maxBullets = 1 << 30;
    rifle->bulletsLeft = 1 << 30;
    ProjectileBulletPool::Instance()->AddShots(60, {}, {0, 0, 1});
    uint64_t frame = 0;
    auto step = [&] {
        Input::Feed::SetButton("Fire1", true);
        Input::Feed::SetAxis("Mouse X", (frame++ / 30) % 2 ? 0.05f : -0.05f);
        world.Step(1);
        Input::Feed::EndFrame(world.frameSeconds);
    };
    for (int i = 0; i < 1200; ++i)
        step();
    MeasureSteadyFrames(state, FRAMES, step);
    Input::Feed::Reset();
}
BENCHMARK(BM_ArenaPlayerFiring)->Unit(benchmark::kMillisecond);
}  // namespace
