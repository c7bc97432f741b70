// Steady frames of the mission HUD: the cost of its refresh and its heap allocations (the
// aim is none), with the readouts changing every frame and the connection check running.

#include <benchmark/benchmark.h>

#include "SceneBench.h"
#include "SteadyFrames.h"
#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "hud/PlayerCanvas.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

namespace
{
constexpr int FRAMES = 600;

// The demo's HUD with a gun in the player's hand: the rounds change every frame, the
// enemies lose health, a kill and a hit now and then, the crosshair flips between teams.
void BM_HudFrames(benchmark::State& state)
{
    HeadlessWorld world;
    if (!LoadBenchScene(state, world, "HudDemo"))
        return;
    world.Step(2);
    PlayerCanvas* hud = PlayerCanvas::Canvas();
    GameObject* player = world.FindObject("Player");
    GameObject* gangster = world.FindObject("Gangster A");
    if (!hud || !player || !gangster || !GameManager::Instance()) {
        state.SkipWithError("HudDemo lacks its HUD, player, gangster or mission controller");
        return;
    }
    WeaponHandler& handler = player->AddComponent<WeaponHandler>();
    GameObject& gunObject = world.CreateObject("Pistol", player);
    gunObject.SetActive(false);
    Weapon& gun = gunObject.AddComponent<Weapon>();
    handler.currentWeapon = &gun;
    hud->playerWeaponHandler = &handler;
    Actor* me = player->GetComponent<Actor>();
    Actor* them = gangster->GetComponent<Actor>();
    CharacterHealth* enemyHealth = gangster->GetComponent<CharacterHealth>();
    int frameNumber = 0;
    auto frame = [&] {
        ++frameNumber;
        gun.currentBullets = frameNumber % 13;
        gun.bulletsLeft = 600 - frameNumber % 600;
        enemyHealth->currentHealth = float(100 - frameNumber % 100);
        if (frameNumber % 60 == 0)
            ++me->kills;
        if (frameNumber % 20 == 0)
            hud->DamageFeed(*player, *gangster);
        hud->SetCrossHairColor(me, frameNumber % 2 ? them : me, true);
        world.Step(1);
    };
    for (int i = 0; i < 120; ++i)
        frame();
    MeasureSteadyFrames(state, FRAMES, frame);
}
BENCHMARK(BM_HudFrames)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
