// A busy fire fight, headless, for as long as a round lasts: two teams of characters
// (motor, input bridge, health, effects, sounds, Actor and a rifle each) facing each other
// across a level of static colliders (a mesh ground, walls and boxes of concrete, metal and
// wood, each with the mesh renderer the paint kit paints), a cap of bullets kept in flight
// (it holds the AI's shots back; the player's controller fires at its gun's own rate),
// impacts, paint splats on the level, damage numbers and the HUD's notifications all live.
// One character is the player, armed as in a level: its firing controller and inventory
// holding the rifle under a swaying gun hold below its camera, the crosshair's look through
// the screen centre and automatic fire at an enemy under it, the player HUD and the mission
// controller whose enemies the HUD sums. The bench only turns the player's camera toward the
// player's target. The others shoot the AI's way at their targets, on their rifle's fire timing.
//
// It prints the frames simulated per wall-clock second, the cost of a frame (median,
// worst), the paint splats (a frame's worth, the cost of one inside the kit, the layers'
// memory against its cap), the heap allocations of steady frames, and the scene queries the frames made,
// counted by kind and then replayed in the same number on a plain Bullet world holding the
// same colliders. The frame also steps the physics, so a plain Bullet dynamics world with the
// same colliders steps as often, its capsule bodies given the velocities the characters' bodies
// had before each of the game's steps, and once more with each capsule held in a one-child
// compound shape, as the engine's bodies hold their colliders. The frame's cost is set against
// the raw queries alone and against the plain raw step and the queries together. Then the
// 1x / 10x scaling of the characters and the bullets, on shorter runs.
//
//   bench_combat [--characters 40] [--bullets 200] [--statics 300] [--minutes 10]
//                [--scaling-minutes 1] [--no-scaling]

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "AllocationCounter.h"
#include "QueryLog.h"
#include "RawWorld.h"
#include "SplatLog.h"
#include "app/GameTypes.h"
#include "characters/Actor.h"
#include "characters/CharacterEffects.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterSounds.h"
#include "characters/InputHandler.h"
#include "core/GameManager.h"
#include "effects/EffectsManager.h"
#include "effects/Shaker.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/HumanoidFigure.h"
#include "engine/render/PaintKit.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Slider.h"
#include "hud/NotificationManager.h"
#include "hud/PlayerCanvas.h"
#include "hud/PopupTextPool.h"
#include "weapons/PlayerFire.h"
#include "weapons/ProjectileBulletPool.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"
#include "weapons/WeaponSway.h"

namespace
{
constexpr float DT = 1.0f / 60.0f;
constexpr int GROUND_CELLS = 40;  // per side: 2 x 40 x 40 = 3,200 triangles
constexpr int CHARACTER_LAYER = 8;
constexpr int LEVEL_LAYER = 9;
constexpr float CAPSULE_CENTRE = 0.9f;
constexpr float CAPSULE_HEIGHT = 1.8f;
constexpr float CAPSULE_RADIUS = 0.35f;
constexpr float GROUND_OFFSET = 0.5f;
constexpr float GROUND_CHECK = 0.7f;
constexpr float CHARACTER_MASS = 70.0f;  // kg
constexpr float TEAM_GAP = 15.0f;        // metres from the middle line to each team's line
constexpr float TEAM_SPACING = 2.5f;     // metres between neighbours in a line
constexpr size_t KEPT_PER_KIND = 1 << 16;
// The player's gun hold below its camera, as a level places it: the guns sit at the
// player's shoulder, the camera three metres behind.
const Vector3 GUN_HOLD{-0.3f, 0.1f, 3.25f};
// The screen-centre rays start on the camera's near plane; the shake and a shot's spread
// move that point by centimetres, while the nearest other rays (the muzzle's, the gun
// sway's) start metres ahead of it.
constexpr float AIM_SLACK = 0.25f;

struct Options
{
    int characters = 40;
    int bullets = 200;
    int statics = 300;
    double minutes = 10.0;
    double scalingMinutes = 1.0;
    bool scaling = true;
};

// The managers and the HUDs a level scene carries; the level and the fighters (the player's
// camera rig among its children) are added in code.
const char* const SCENE = R"({
  "objects": [
    {
      "name": "Effects",
      "components": [{
        "type": "EffectsManager",
        "materials": "GlobalPhysicsMaterials",
        "bulletImpactEffects": [{"ref": "impactConcrete"}, {"ref": "impactMetal"}, {"ref": "impactWood"}]
      }]
    },
    {
      "name": "Impact Templates",
      "active": false,
      "children": [
        {"template": "ImpactConcrete", "id": "impactConcrete"},
        {"template": "ImpactMetal", "id": "impactMetal"},
        {"template": "ImpactWood", "id": "impactWood"}
      ]
    },
    {"name": "Mission", "components": [{"type": "GameManager"}]},
    {
      "name": "HUD",
      "components": [
        {"type": "CanvasScaler", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5},
        {"type": "Canvas", "sortOrder": 10},
        {
          "type": "NotificationManager",
          "mainNotifTemplate": "MainNotification",
          "smallNotifTemplate": "SmallNotification",
          "mainNotifContainer": {"ref": "mainNotifs"},
          "smallNotifContainer": {"ref": "smallNotifs"}
        }
      ],
      "children": [
        {
          "name": "Main Notifications", "id": "mainNotifs",
          "components": [{"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, -160]}]
        },
        {
          "name": "Small Notifications", "id": "smallNotifs",
          "components": [{"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchoredPosition": [0, 140]}]
        }
      ]
    },
    {"template": "PlayerHUD", "id": "hud"},
    {"name": "Popups", "components": [{"type": "Canvas", "sortOrder": 5}, {"type": "PopupTextPool"}]},
    {"name": "Bullet Pool", "components": [{"type": "ProjectileBulletPool"}]}
  ]
})";

// Notes each fighter's body velocity at every fixed step, after the motors have set theirs and
// before the physics steps: the hooks of one step run in the order their objects came alive,
// and this one comes alive after the fighters.
class StepRecorder : public Component
{
public:
    std::vector<Rigidbody*> bodies;
    std::vector<Vector3> velocities;  // bodies.size() a step, reserved for the whole run
    int steps = 0;
    int dropped = 0;  // steps past the reserve
    bool recording = false;

protected:
    void FixedUpdate(float) override
    {
        if (!recording)
            return;
        if (velocities.size() + bodies.size() > velocities.capacity()) {
            ++dropped;
            return;
        }
        for (Rigidbody* b : bodies)
            velocities.push_back(b->Velocity());
        ++steps;
    }
};

struct Fighter
{
    GameObject* object = nullptr;
    CharacterMotor* motor = nullptr;
    Weapon* gun = nullptr;
    Color paint;
    float phase = 0.0f;  // of its side-to-side walk
};

struct Figures
{
    int frames = 0;
    double wallSeconds = 0.0;
    double medianUs = 0.0, worstUs = 0.0, meanUs = 0.0;
    int steadyFrames = 0;
    uint64_t steadyAllocations = 0, steadyNew = 0;
    int framesAllocating = 0;
    uint64_t steadyFirstPaints = 0, steadyFirstPaintAllocations = 0;  // the renderers' first splats among them
    double averageInFlight = 0.0;
    int bulletsMade = 0;
    uint64_t shots = 0;
    uint64_t playerShots = 0;                               // of them, fired by the player's firing controller
    int framesEnemyUnderCross = 0;                          // frames the centre ray ended on an enemy
    int crossHairUpdates = 0;                               // times the controller coloured the crosshair
    float hudEnemyHealth = 0.0f, hudEnemyHealthMax = 0.0f;  // the HUD's enemy bar at the end
    SplatLog::Figures splats;
    int paintLayers = 0;       // made by the end of the run
    size_t paintBytes = 0;     // their pictures
    size_t paintCapBytes = 0;  // paint.maxObjects layers of paint.textureSize squared, RGBA
    int paintCap = 0, paintTextureSize = 0;
    std::array<uint64_t, QueryLog::KIND_COUNT> queries{};
    std::array<double, QueryLog::KIND_COUNT> rawSeconds{};
    std::array<double, QueryLog::KIND_COUNT> oursSeconds{};  // the same replay through our query layer
    std::array<uint64_t, QueryLog::KIND_COUNT> rawFound{};
    std::array<uint64_t, QueryLog::KIND_COUNT> oursFound{};
    double rawTotalSeconds = 0.0;
    double oursTotalSeconds = 0.0;
    int fixedSteps = 0;                // the game's physics steps in the timed frames
    double rawStepSeconds = 0.0;       // as many steps of the plain Bullet dynamics world
    double compoundStepSeconds = 0.0;  // the same with the capsules held as our bodies hold them
    double walkDrift = 0.0;            // mean metres between a raw walker's feet and its character's at the end
    double compoundDrift = 0.0;
};

class Combat
{
public:
    explicit Combat(const Options& o) : options(o) {}

    bool Build()
    {
        PrepareWorld(world);
        // Every run starts with the kit's layers clear, as a level does after a settings change.
        PaintKit::ReloadSettings();
        const SceneLoadReport report = world.LoadSceneFromText("Combat", SCENE);
        if (!report.loaded) {
            std::fprintf(stderr, "the combat scene did not load: %s\n", report.error.c_str());
            return false;
        }
        Random::Seed(11);
        BuildLevel();
        BuildFighters();
        rawWorld.Finish();
        GameObject& recorderObject = world.CreateObject("Step Recorder");
        recorder = &recorderObject.AddComponent<StepRecorder>();
        for (Fighter& f : fighters)
            recorder->bodies.push_back(f.object->GetComponent<Rigidbody>());
        camera = Camera::Main();
        playerActor = fighters.empty() ? nullptr : fighters.front().object->GetComponent<Actor>();
        // Sized for the busiest moment, as a level would be, so that growth stays out of steady frames.
        if (ProjectileBulletPool* pool = ProjectileBulletPool::Instance())
            pool->AddShots(options.bullets + options.characters, {}, {0, 0, 1});
        world.Step(2);
        if (!ProjectileBulletPool::Instance() || !EffectsManager::Instance() || !PopupTextPool::Instance() ||
            !NotificationManager::Instance() || !camera || !GameManager::Instance() || !PlayerCanvas::canvas.Get()) {
            std::fprintf(stderr, "the combat scene lacks a manager, the player HUD or the player's camera\n");
            return false;
        }
        if (!playerFire || !playerHandler || !playerActor ||
            playerHandler->currentWeapon.Get() != fighters.front().gun || !camera->Owner().Parent()) {
            std::fprintf(stderr, "the player does not hold its rifle under its camera rig\n");
            return false;
        }
        for (Fighter& f : fighters)
            if (!f.gun) {
                std::fprintf(stderr, "a fighter has no gun: the G36 template did not load\n");
                return false;
            }
        return true;
    }

    Figures Run()
    {
        Figures fig;
        const int frames = std::max(1, int(std::lround(options.minutes * 60.0 * 60.0)));
        // Past the first target searches, the pool's growth and the first damage numbers.
        const int warm = std::min(frames / 2, 1200);
        std::vector<float> us(size_t(frames), 0.0f);
        QueryLog::Clear();
        QueryLog::SetGroundProbe(GROUND_CHECK);
        QueryLog::SetSwayProbe(WeaponSway::WALL_DISTANCE);
        QueryLog::Start();
        SplatLog::Clear();
        SplatLog::Start();
        const float fixedDt = world.Time().fixedDeltaTime;
        for (const Fighter& f : fighters)
            rawWorld.AddWalker(f.object->Position(), CAPSULE_CENTRE, CAPSULE_RADIUS, CAPSULE_HEIGHT, CHARACTER_MASS,
                               CHARACTER_LAYER, Physics::CollisionMask(CHARACTER_LAYER));
        // Frame time over fixed step, and then some, steps a frame at most.
        const size_t stepsReserved = size_t(frames) * size_t(std::ceil(DT / fixedDt) + 1.0f);
        recorder->velocities.reserve(stepsReserved * fighters.size());
        const int stepsBefore = Physics::Of(world).StepCount();
        recorder->recording = true;
        double inFlight = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            const uint64_t allocBefore = AllocationCounter::Count();
            const uint64_t newBefore = AllocationCounter::NewCount();
            const SplatLog::Figures splatsBefore = SplatLog::Totals();
            const auto t0 = std::chrono::steady_clock::now();
            Frame(fig);
            const auto t1 = std::chrono::steady_clock::now();
            us[size_t(i)] = float(std::chrono::duration<double, std::micro>(t1 - t0).count());
            if (i >= warm) {
                const uint64_t made = AllocationCounter::Count() - allocBefore;
                fig.steadyAllocations += made;
                fig.steadyNew += AllocationCounter::NewCount() - newBefore;
                fig.framesAllocating += made > 0;
                fig.steadyFirstPaints += SplatLog::Totals().firstPaints - splatsBefore.firstPaints;
                fig.steadyFirstPaintAllocations +=
                    SplatLog::Totals().firstPaintAllocations - splatsBefore.firstPaintAllocations;
                ++fig.steadyFrames;
            }
            inFlight += double(InFlight());
        }
        fig.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        recorder->recording = false;
        QueryLog::Stop();
        SplatLog::Stop();
        fig.splats = SplatLog::Totals();
        fig.paintLayers = PaintKit::LayerCount();
        fig.paintBytes = PaintKit::MemoryBytes();
        fig.paintCap = PaintKit::Settings().maxObjects;
        fig.paintTextureSize = PaintKit::Settings().textureSize;
        fig.paintCapBytes = size_t(fig.paintCap) * size_t(fig.paintTextureSize) * size_t(fig.paintTextureSize) * 4;
        fig.crossHairUpdates = playerFire->crossHairUpdates;
        if (const PlayerCanvas* hud = PlayerCanvas::canvas.Get())
            if (const Slider* bar = hud->enemyHealthslider.Get()) {
                fig.hudEnemyHealth = bar->Value();
                fig.hudEnemyHealthMax = bar->maxValue;
            }
        fig.fixedSteps = Physics::Of(world).StepCount() - stepsBefore;
        if (recorder->steps != fig.fixedSteps || recorder->dropped > 0)
            std::fprintf(stderr, "the step recorder saw %d of %d physics steps (%d past its reserve)\n",
                         recorder->steps, fig.fixedSteps, recorder->dropped);
        fig.rawStepSeconds = rawWorld.Walk(recorder->velocities, recorder->steps, fixedDt);
        fig.compoundStepSeconds = rawWorld.Walk(recorder->velocities, recorder->steps, fixedDt, true);
        for (size_t i = 0; i < fighters.size(); ++i) {
            const Vector3 feet = fighters[i].object->Position();
            fig.walkDrift += (rawWorld.WalkerFoot(int(i)) - feet).Magnitude();
            fig.compoundDrift += (rawWorld.WalkerFoot(int(i), true) - feet).Magnitude();
        }
        fig.walkDrift /= double(std::max<size_t>(fighters.size(), 1));
        fig.compoundDrift /= double(std::max<size_t>(fighters.size(), 1));
        fig.frames = frames;
        fig.averageInFlight = inFlight / frames;
        fig.bulletsMade = ProjectileBulletPool::Instance()->MadeCount();
        double sum = 0.0;
        for (float u : us)
            sum += u;
        fig.meanUs = sum / frames;
        std::sort(us.begin(), us.end());
        fig.medianUs = us[us.size() / 2];
        fig.worstUs = us.back();
        ReplayRaw(fig);
        return fig;
    }

private:
    void BuildLevel()
    {
        const float half = 100.0f * std::sqrt(float(std::max(options.statics, 1)) / 300.0f);
        GameObject& ground = world.CreateObject("Ground");
        ground.SetActive(false);
        ground.SetLayer(LEVEL_LAYER);
        {
            std::vector<Vector3> verts;
            std::vector<int> tris;
            const float cell = 2.0f * half / GROUND_CELLS;
            for (int z = 0; z <= GROUND_CELLS; ++z)
                for (int x = 0; x <= GROUND_CELLS; ++x) {
                    const float px = -half + cell * float(x), pz = -half + cell * float(z);
                    verts.push_back({px, 0.1f * std::sin(px * 0.3f) * std::cos(pz * 0.2f), pz});
                }
            for (int z = 0; z < GROUND_CELLS; ++z)
                for (int x = 0; x < GROUND_CELLS; ++x) {
                    const int a = z * (GROUND_CELLS + 1) + x, b = a + 1, d = a + GROUND_CELLS + 1, e = d + 1;
                    tris.insert(tris.end(), {a, d, b, b, d, e});
                }
            MeshCollider& mesh = ground.AddComponent<MeshCollider>();
            mesh.material = PhysicsMaterial::Find("Concrete");
            if (mesh.material)
                rawWorld.AddMesh(verts, tris, LEVEL_LAYER, mesh.material->dynamicFriction, mesh.material->bounciness);
            else
                rawWorld.AddMesh(verts, tris, LEVEL_LAYER);
            // The paint kit paints a renderer's mesh box: the ground's is a flat slab over the field.
            MeshRenderer& look = ground.AddComponent<MeshRenderer>();
            look.meshScale = {2.0f * half, 0.2f, 2.0f * half};
            look.meshOffset = {0.0f, -0.1f, 0.0f};
            mesh.SetTriangles(std::move(verts), std::move(tris));
        }
        ground.SetActive(true);
        PhysicsMaterial* surfaces[] = {PhysicsMaterial::Find("Concrete"), PhysicsMaterial::Find("Metal"),
                                       PhysicsMaterial::Find("Wood")};
        const float edge = half - 5.0f;
        const float lineHalf = float(options.characters / 2) * TEAM_SPACING * 0.5f + 4.0f;
        for (int i = 1; i < options.statics; ++i) {
            const bool wall = i % 3 == 0;
            Vector3 p;
            // Keep the two firing lines clear: the fighters stand there.
            do
                p = {Random::Range(-edge, edge), 0.0f, Random::Range(-edge, edge)};
            while (std::fabs(p.x) < lineHalf && std::fabs(std::fabs(p.z) - TEAM_GAP) < (wall ? 11.0f : 5.0f));
            GameObject& o = world.CreateObject(wall ? "Wall" : "Box");
            o.SetActive(false);
            o.SetLayer(LEVEL_LAYER);
            BoxCollider& box = o.AddComponent<BoxCollider>();
            box.size = wall ? Vector3{Random::Range(8.0f, 20.0f), 3.0f, 0.4f}
                            : Vector3{Random::Range(1.0f, 4.0f), Random::Range(1.0f, 3.0f), Random::Range(1.0f, 4.0f)};
            box.material = surfaces[i % 3];
            // What the bullets' splats are painted on.
            o.AddComponent<MeshRenderer>().meshScale = box.size;
            p.y = box.size.y * 0.5f;
            const Quaternion r = Quaternion::Euler(0, Random::Range(0.0f, 180.0f), 0);
            o.SetPositionAndRotation(p, r);
            o.SetActive(true);
            if (box.material)
                rawWorld.AddBox(p, r, box.size, LEVEL_LAYER, box.material->dynamicFriction, box.material->bounciness);
            else
                rawWorld.AddBox(p, r, box.size, LEVEL_LAYER);
        }
    }

    void BuildFighters()
    {
        const Template* rifle = Resources::LoadTemplate("G36");
        AudioClip* hurt[] = {AudioClip::Load("hurt_1"), AudioClip::Load("hurt_2")};
        const int perTeam = (options.characters + 1) / 2;
        for (int i = 0; i < options.characters; ++i) {
            const int team = i % 2;
            const int slot = i / 2;
            const float x = (float(slot) - float(perTeam - 1) * 0.5f) * TEAM_SPACING;
            const float z = team == 0 ? -TEAM_GAP : TEAM_GAP;
            GameObject& o = world.CreateObject(i == 0 ? "Player" : "Fighter");
            o.SetActive(false);
            o.SetLayer(CHARACTER_LAYER);
            o.SetPosition({x, 0.05f, z});
            o.SetRotation(Quaternion::Euler(0, team == 0 ? 0.0f : 180.0f, 0));
            o.AddComponent<HumanoidFigure>();
            o.AddComponent<Animator>().controller = "Humanoid";
            Rigidbody& body = o.AddComponent<Rigidbody>();
            body.freezeRotation = true;
            body.mass = CHARACTER_MASS;
            CapsuleCollider& capsule = o.AddComponent<CapsuleCollider>();
            capsule.center = {0, CAPSULE_CENTRE, 0};
            capsule.height = CAPSULE_HEIGHT;
            capsule.radius = CAPSULE_RADIUS;
            o.AddComponent<AudioSource>();
            // The player's side is team 1 as in a level; the mission controller's enemies are team 0.
            o.AddComponent<Actor>().actorID = team == 0 ? 1 : 0;
            // Nobody falls: the fight stays as busy at the end as at the start.
            o.AddComponent<CharacterHealth>().startingHealth = 1e9f;
            o.AddComponent<CharacterEffects>();
            CharacterSounds& sounds = o.AddComponent<CharacterSounds>();
            for (AudioClip* c : hurt)
                if (c)
                    sounds.hurtSound.push_back(c);
            CharacterMotor& motor = o.AddComponent<CharacterMotor>();
            motor.stats = {2.0f, 8.0f, 1.0f};
            motor.states.isActive = true;
            motor.groundLayer = 1 << LEVEL_LAYER;
            motor.groundOffset = GROUND_OFFSET;
            motor.groundCheckDistance = GROUND_CHECK;
            InputHandler& input = o.AddComponent<InputHandler>();
            Weapon* gun = nullptr;
            if (i == 0) {
                gun = ArmPlayer(o, rifle);
            } else if (rifle) {
                if (GameObject* g = world.Instantiate(*rifle, o.Position(), o.Rotation(), &o)) {
                    g->SetLocalPosition({0.25f, 1.35f, 0.45f});
                    gun = g->GetComponent<Weapon>();
                }
            }
            o.SetActive(true);
            if (i > 0)
                input.isAI = true;  // the bench is its brain: it walks it and pulls the trigger
            if (CharacterEffects* fx = o.GetComponent<CharacterEffects>())
                if (SkinnedMeshRenderer* part = o.FindInChildren<SkinnedMeshRenderer>())
                    fx->bodyMesh.emplace_back(part);
            if (gun) {
                gun->bulletsLeft = 1 << 30;
                gun->maxBullets = 1 << 30;
            }
            fighters.push_back({&o, &motor, gun, team == 0 ? Color::Cyan : Color::Magenta, float(i) * 0.7f});
        }
    }

    // The player's arsenal as a level gives it: the inventory and the firing controller on the
    // player, and below it the camera rig (the shaker moves the camera), the camera, the gun
    // hold and the swaying object that carries the rifle, the one gun in the inventory.
    Weapon* ArmPlayer(GameObject& player, const Template* rifle)
    {
        player.SetTag("Player");
        playerHandler = &player.AddComponent<WeaponHandler>();
        playerFire = &player.AddComponent<PlayerFire>();
        playerFire->paintData.colors = {Color::Cyan};
        playerFire->paintData.currentColor = 0;
        GameObject& rig = world.CreateObject("Camera Rig", &player);
        Shaker& shaker = rig.AddComponent<Shaker>();
        shaker.shakeDuration = 0.2f;
        shaker.shakeSpeed = 5.0f;
        shaker.shakeAmount = 0.05f;
        GameObject& eye = world.CreateObject("Main Camera", &rig);
        eye.SetTag("MainCamera");
        eye.AddComponent<Camera>().fieldOfView = 60.0f;
        GameObject& hold = world.CreateObject("Gun Hold", &eye);
        hold.SetLocalPosition(GUN_HOLD);
        GameObject& swaying = world.CreateObject("Gun Sway", &hold);
        WeaponSway& sway = swaying.AddComponent<WeaponSway>();
        sway.maxAmount = 0.06f;
        sway.smoothAmount = 6.0f;
        sway.wallLayers = 1 << LEVEL_LAYER;  // the level's walls and boxes
        if (!rifle)
            return nullptr;
        GameObject* g = world.Instantiate(*rifle, swaying.Position(), swaying.Rotation(), &swaying);
        Weapon* gun = g ? g->GetComponent<Weapon>() : nullptr;
        if (!gun)
            return nullptr;
        g->SetLocalPosition(Vector3::Zero());
        g->SetLocalRotation(Quaternion::Identity());
        gun->hasWeapon = true;  // carried from the start: the inventory equips it on its first frame
        playerHandler->weapons.emplace_back(gun);
        return gun;
    }

    int InFlight() const
    {
        const ProjectileBulletPool* pool = ProjectileBulletPool::Instance();
        return pool ? pool->MadeCount() - pool->projectilePool.Count() : 0;
    }

    // What the AI brains do and where the player looks, then the engine's frame, in which the
    // player's firing controller fires by itself at an enemy under the crosshair.
    void Frame(Figures& fig)
    {
        const float t = world.Time().time;
        int flying = InFlight();
        for (size_t i = 0; i < fighters.size(); ++i) {
            Fighter& f = fighters[i];
            CharacterMotor& motor = *f.motor;
            const GameObject* target = motor.targetActor.Get();
            const Vector3 chest = target ? target->Position() + Vector3{0, 1.2f, 0} : Vector3();
            if (i == 0) {
                if (target)
                    AimCamera(*f.object, chest);
                continue;
            }
            motor.inp.moveDirection = Vector3::Right() * (std::sin(t * 0.8f + f.phase) > 0.0f ? 1.0f : -1.0f);
            if (!target || !f.gun->canFire || flying >= options.bullets)
                continue;
            f.gun->ShootProjectileBullet(chest - f.gun->Owner().Position(), f.paint);
            f.gun->fireTimer = 0.0f;
            ++flying;
            ++fig.shots;
        }
        const Vector3 centre(float(Screen::Width() / 2), float(Screen::Height() / 2), 0.0f);
        QueryLog::SetAimOrigin(camera->ScreenPointToRay(centre).origin, AIM_SLACK);
        const Weapon& gun = *fighters.front().gun;
        const int magazine = gun.currentBullets;
        world.Step(1);
        // Each of the player's shots takes a round from the magazine; a reload only adds.
        if (gun.currentBullets < magazine) {
            fig.playerShots += uint64_t(magazine - gun.currentBullets);
            fig.shots += uint64_t(magazine - gun.currentBullets);
        }
        const Actor* seen = playerFire->crossHairHasTarget ? playerFire->crossHairTarget.Get() : nullptr;
        fig.framesEnemyUnderCross += seen && seen->actorID != playerActor->actorID;
    }

    // A shoulder camera behind the player, looking at what it shoots: the rig is placed, the
    // camera below it keeps its shake.
    void AimCamera(GameObject& player, Vector3 at)
    {
        const Vector3 eye =
            player.Position() + Vector3{0.6f, 1.7f, 0.0f} - (at - player.Position()).Normalized() * 3.0f;
        camera->Owner().Parent()->SetPositionAndRotation(eye, Quaternion::LookRotation(at - eye, Vector3::Up()));
    }

    void ReplayRaw(Figures& fig)
    {
        for (const Fighter& f : fighters)
            rawWorld.AddCapsule(f.object->Position(), CAPSULE_CENTRE, CAPSULE_RADIUS, CAPSULE_HEIGHT, CHARACTER_LAYER);
        rawWorld.Finish();
        for (int k = 0; k < QueryLog::KIND_COUNT; ++k) {
            const auto kind = QueryLog::Kind(k);
            fig.queries[size_t(k)] = QueryLog::Of(kind).count;
            fig.rawSeconds[size_t(k)] =
                rawWorld.Replay(kind, QueryLog::Of(kind), fig.queries[size_t(k)], fig.rawFound[size_t(k)]);
            fig.rawTotalSeconds += fig.rawSeconds[size_t(k)];
            fig.oursSeconds[size_t(k)] =
                ReplayOurs(kind, QueryLog::Of(kind), fig.queries[size_t(k)], fig.oursFound[size_t(k)]);
            fig.oursTotalSeconds += fig.oursSeconds[size_t(k)];
        }
    }

    // The same calls again through the game's own query layer, on the world as the run left it:
    // how much of the frame the queries themselves take.
    double ReplayOurs(QueryLog::Kind kind, const QueryLog::Kept& kept, uint64_t count, uint64_t& hits)
    {
        const size_t n = kept.Size();
        if (n == 0 || count == 0)
            return 0.0;
        std::vector<Collider*> found;
        found.reserve(256);
        hits = 0;
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t k = 0; k < count; ++k) {
            const QueryLog::Query& q = kept.ring[size_t(k % n)];
            const QueryTriggers t = q.hitTriggers ? QueryTriggers::Collide : QueryTriggers::Ignore;
            if (kind == QueryLog::TARGET_SEARCH) {
                hits += uint64_t(Physics::OverlapSphere(q.origin, q.distance, found, q.layerMask, t));
            } else {
                RaycastHit hit;
                hits += Physics::Raycast(q.origin, q.direction, q.distance, hit, q.layerMask, t);
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return seconds;
    }

    Options options;
    HeadlessWorld world{DT};
    RawWorld rawWorld;
    std::vector<Fighter> fighters;
    Camera* camera = nullptr;
    StepRecorder* recorder = nullptr;
    WeaponHandler* playerHandler = nullptr;
    PlayerFire* playerFire = nullptr;
    Actor* playerActor = nullptr;
};

bool ParseInt(const char* text, int& out, int lowest)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < lowest || v > 100000)
        return false;
    out = int(v);
    return true;
}

bool ParseMinutes(const char* text, double& out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!end || *end || !(v > 0.0) || v > 600.0)
        return false;
    out = v;
    return true;
}

bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (a == "--no-scaling") {
            o.scaling = false;
            continue;
        }
        if (!v)
            ok = false;
        else if (a == "--characters")
            ok = ParseInt(v, o.characters, 2);
        else if (a == "--bullets")
            ok = ParseInt(v, o.bullets, 0);
        else if (a == "--statics")
            ok = ParseInt(v, o.statics, 1);
        else if (a == "--minutes")
            ok = ParseMinutes(v, o.minutes);
        else if (a == "--scaling-minutes")
            ok = ParseMinutes(v, o.scalingMinutes);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr,
                         "usage: bench_combat [--characters N>=2] [--bullets N] [--statics N>=1] [--minutes M] "
                         "[--scaling-minutes M] [--no-scaling]\n(bad or unknown: %s)\n",
                         a.c_str());
            return false;
        }
        ++i;
    }
    return true;
}

bool RunOnce(const Options& o, Figures& fig)
{
    auto combat = std::make_unique<Combat>(o);
    if (!combat->Build())
        return false;
    fig = combat->Run();
    return true;
}

double RawUsPerFrame(const Figures& f)
{
    return f.rawTotalSeconds * 1e6 / f.frames;
}

double RawStepUsPerFrame(const Figures& f)
{
    return f.rawStepSeconds * 1e6 / f.frames;
}

void PrintMain(const Options& o, const Figures& f)
{
    std::printf("combat: %d characters, %d bullets at most in flight, %d static colliders, %.1f min at 60 fps\n",
                o.characters, o.bullets, o.statics, o.minutes);
    std::printf("  frames                 %d in %.2f s wall clock: %.0f simulated frames per second\n", f.frames,
                f.wallSeconds, f.frames / f.wallSeconds);
    std::printf("  us per frame           median %.1f, worst %.1f, mean %.1f\n", f.medianUs, f.worstUs, f.meanUs);
    std::printf("  shots                  %llu (%.1f a frame), %.1f bullets in flight on average, %d made\n",
                (unsigned long long)f.shots, double(f.shots) / f.frames, f.averageInFlight, f.bulletsMade);
    std::printf("  player                 %llu shots by its firing controller, an enemy under the crosshair in %.1f%% "
                "of frames,\n                         the crosshair coloured %d times; the HUD's enemy bar at %.4g of "
                "%.4g\n",
                (unsigned long long)f.playerShots, 100.0 * f.framesEnemyUnderCross / f.frames, f.crossHairUpdates,
                double(f.hudEnemyHealth), double(f.hudEnemyHealthMax));
    const SplatLog::Figures& sp = f.splats;
    const double splatUs = sp.calls ? sp.seconds * 1e6 / double(sp.calls) : 0.0;
    const double splatFrameUs = sp.seconds * 1e6 / f.frames;
    const uint64_t missed = sp.calls - sp.painted;
    std::printf(
        "  paint splats           %llu (%.2f a frame), %llu changed a layer; in the kit %.2f us a splat "
        "(worst %.1f us),\n                         %.2f us one that changed a layer, %.2f us one that did not; "
        "%.1f us a frame: %.1f%% of the frame's mean\n",
        (unsigned long long)sp.calls, double(sp.calls) / f.frames, (unsigned long long)sp.painted, splatUs,
        sp.worstSeconds * 1e6, sp.painted ? sp.paintedSeconds * 1e6 / double(sp.painted) : 0.0,
        missed ? (sp.seconds - sp.paintedSeconds) * 1e6 / double(missed) : 0.0, splatFrameUs,
        100.0 * splatFrameUs / std::max(f.meanUs, 1e-9));
    std::printf("  paint layers           %d made, %.1f MiB; at the cap paint.maxObjects %d x %dx%d RGBA = %.1f MiB\n",
                f.paintLayers, double(f.paintBytes) / (1024.0 * 1024.0), f.paintCap, f.paintTextureSize,
                f.paintTextureSize, double(f.paintCapBytes) / (1024.0 * 1024.0));
    std::printf("  steady frames          %d (from frame %d): %.3f allocations a frame (%.3f by operator new), "
                "%d frames allocated\n",
                f.steadyFrames, f.frames - f.steadyFrames, double(f.steadyAllocations) / std::max(f.steadyFrames, 1),
                double(f.steadyNew) / std::max(f.steadyFrames, 1), f.framesAllocating);
    std::printf("                         of them %llu in the first splats of %llu renderers (each makes its own "
                "material copy once), %llu elsewhere\n",
                (unsigned long long)f.steadyFirstPaintAllocations, (unsigned long long)f.steadyFirstPaints,
                (unsigned long long)(f.steadyAllocations - f.steadyFirstPaintAllocations));
    std::printf("  scene queries made, and the same replayed straight on Bullet:\n");
    std::printf("    %-24s %12s %10s %10s %10s %8s %16s\n", "kind", "count", "per frame", "ours ns", "raw ns", "ratio",
                "found ours/raw");
    for (int k = 0; k < QueryLog::KIND_COUNT; ++k) {
        const uint64_t n = f.queries[size_t(k)];
        if (n == 0)
            continue;
        const double ours = f.oursSeconds[size_t(k)] * 1e9 / double(n), raw = f.rawSeconds[size_t(k)] * 1e9 / double(n);
        std::printf("    %-24s %12llu %10.1f %10.1f %10.1f %8.2f %9.3f/%.3f\n", QueryLog::Name(QueryLog::Kind(k)),
                    (unsigned long long)n, double(n) / f.frames, ours, raw, ours / std::max(raw, 1e-9),
                    double(f.oursFound[size_t(k)]) / double(n), double(f.rawFound[size_t(k)]) / double(n));
    }
    const double ours = f.oursTotalSeconds * 1e6 / f.frames;
    std::printf("  queries per frame      ours %.1f us, straight on Bullet %.1f us: %.2fx\n", ours, RawUsPerFrame(f),
                ours / std::max(RawUsPerFrame(f), 1e-9));
    const double step = RawStepUsPerFrame(f), queries = RawUsPerFrame(f);
    std::printf("  straight on Bullet, per frame (the frame's mean over all %d frames):\n", f.frames);
    std::printf("    raw step             %8.1f us  %d fixed steps of a btDiscreteDynamicsWorld with the level and "
                "%d capsule bodies\n",
                step, f.fixedSteps, o.characters);
    std::printf("                                     given the characters' velocities at each step; feet end "
                "%.3f m from the game's on average\n",
                f.walkDrift);
    std::printf("    raw step, compound   %8.1f us  the same, each capsule inside a one-child btCompoundShape at the "
                "feet as our bodies hold it\n",
                f.compoundStepSeconds * 1e6 / f.frames);
    std::printf("                                     (not in the ratios below); feet end %.3f m from the game's\n",
                f.compoundDrift);
    std::printf("    raw queries          %8.1f us  the frame's scene queries above, on a btCollisionWorld\n", queries);
    std::printf("    frame                %8.1f us  mean of our whole frame: game code, physics step and queries\n",
                f.meanUs);
    std::printf("  frame / raw queries               %6.2fx\n", f.meanUs / std::max(queries, 1e-9));
    std::printf("  frame / (raw step + raw queries)  %6.2fx\n", f.meanUs / std::max(step + queries, 1e-9));
}
}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options))
        return 2;
    Log::SetMinLevel(LogLevel::Error);
    Audio::ForceSilent(true);
    const auto data = std::filesystem::temp_directory_path() / ("streetpaint-bench-combat-" + std::to_string(getpid()));
    Paths::SetPersistentDataPath(data.string());
    RegisterGameTypes();
    RegisterComponent<StepRecorder>("BenchStepRecorder");
    Assets::SetRoot(STREETPAINT_BENCH_ASSETS);
    QueryLog::Reserve(KEPT_PER_KIND);

    Figures main;
    if (!RunOnce(options, main))
        return 1;
    PrintMain(options, main);

    if (options.scaling) {
        std::printf("\nscaling (%.1f min each, the other counts as above):\n", options.scalingMinutes);
        std::printf("  %-26s %10s %10s %10s %10s %10s %10s %8s %8s %10s %10s\n", "run (characters, bullets)",
                    "in flight", "median us", "worst us", "mean us", "raw st us", "raw q us", "/q", "/(st+q)",
                    "splats/fr", "allocs/fr");
        struct Case
        {
            const char* label;
            int characters, bullets;
        };
        // The full counts are the 10x of both: one run serves the two comparisons.
        const Case cases[] = {{"characters 1x", std::max(2, options.characters / 10), options.bullets},
                              {"bullets 1x", options.characters, options.bullets / 10},
                              {"both 10x", options.characters, options.bullets}};
        for (const Case& c : cases) {
            Options o = options;
            o.characters = c.characters;
            o.bullets = c.bullets;
            o.minutes = options.scalingMinutes;
            Figures f;
            if (!RunOnce(o, f))
                return 1;
            char label[64];
            std::snprintf(label, sizeof label, "%s (%d, %d)", c.label, c.characters, c.bullets);
            const double step = RawStepUsPerFrame(f), queries = RawUsPerFrame(f);
            std::printf("  %-26s %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f %8.2f %8.2f %10.2f %10.3f\n", label,
                        f.averageInFlight, f.medianUs, f.worstUs, f.meanUs, step, queries,
                        f.meanUs / std::max(queries, 1e-9), f.meanUs / std::max(step + queries, 1e-9),
                        double(f.splats.calls) / f.frames, double(f.steadyAllocations) / std::max(f.steadyFrames, 1));
        }
    }
    std::filesystem::remove_all(data);
    return 0;
}
