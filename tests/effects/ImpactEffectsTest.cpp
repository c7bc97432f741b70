// Impact effects: one scene copy per surface, made on the first impact and restarted at each later one.

#include <gtest/gtest.h>

#include <vector>

#include "app/GameTypes.h"
#include "effects/EffectsManager.h"
#include "effects/GlobalPhysicsMaterials.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/render/ParticleSystem.h"

namespace
{
// The shipped surface list and impact templates, each template placed inactive in the scene.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Effects", "components": [{"type": "EffectsManager", "materials": "GlobalPhysicsMaterials",
    "bulletImpactEffects": [{"ref": "concrete"}, {"ref": "metal"}, {"ref": "wood"}]}]},
  {"name": "Templates", "active": false, "position": [0, -50, 0], "children": [
    {"template": "ImpactConcrete", "id": "concrete"},
    {"template": "ImpactMetal", "id": "metal"},
    {"template": "ImpactWood", "id": "wood"}]}
]})";

// Loads the scene above and runs one frame, then remembers the template systems before a test
// plays anything. This matters because a play call repoints the list element it is given from the
// template to a new scene copy, so afterwards the originals are reached through `templates`. The
// tests then compare which system a handle refers to, how many systems share a name, and what was
// logged.
class ImpactEffects : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        Assets::SetRoot(STREETPAINT_TEST_ASSETS);
        ASSERT_TRUE(world.LoadSceneFromText("Impacts", SCENE).loaded);
        // The instance test counts on this frame, since a manager becomes Instance() on its first
        // frame and not when it is created.
        world.Step(1);
        manager = world.FindObject("Effects")->GetComponent<EffectsManager>();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->bulletImpactEffects.size(), 3u);
        // Indices follow the list in the scene: 0 concrete, 1 metal, 2 wood.
        for (const Handle<ParticleSystem>& e : manager->bulletImpactEffects)
            templates.push_back(e.Get());
    }

    // Counts systems by their owner's exact name, inactive ones included: an untouched surface
    // gives 1, its template, and one that was hit gives 2. A child system such as Chips has its
    // own name and does not add to the count.
    int CountNamed(const char* name) const
    {
        std::vector<ParticleSystem*> all;
        world.FindAll(all, true);
        int n = 0;
        for (ParticleSystem* ps : all)
            n += ps->Owner().Name() == name;
        return n;
    }

    // Declared ahead of the world, so it is constructed first and destroyed after it, and is in
    // place while the scene loads.
    LogCapture log;
    HeadlessWorld world;
    EffectsManager* manager = nullptr;
    std::vector<ParticleSystem*> templates;
};
}  // namespace

TEST_F(ImpactEffects, FirstHitMakesTheCopyAndLaterHitsRestartIt)
{
    // A reference to the list element and not a copy of the handle, so the test sees the element
    // itself being repointed.
    Handle<ParticleSystem>& concrete = manager->bulletImpactEffects[0];
    const Color paint{0.1f, 0.9f, 0.2f, 1.0f};
    manager->PlayEffectNormalParticle(concrete, {1, 2, 3}, {0, 0, -1}, paint);
    ParticleSystem* copy = concrete.Get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, templates[0]) << "the list element now refers to the scene copy";
    EXPECT_TRUE(copy->Owner().ActiveInHierarchy());
    // The template sits below an inactive parent. A copy left there would be inactive in the
    // hierarchy too, so it has to stand at the root.
    EXPECT_EQ(copy->Owner().Parent(), nullptr);
    EXPECT_EQ(copy->Owner().Position(), Vector3(1, 2, 3));
    // The surface normal becomes the copy's forward axis.
    EXPECT_EQ(copy->Owner().Forward(), Vector3(0, 0, -1));
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_EQ(copy->startColor, paint);
    EXPECT_EQ(copy->Owner().FindChild("Chips")->GetComponent<ParticleSystem>()->startColor, paint)
        << "the systems below it take the paint too";
    EXPECT_NE(templates[0]->startColor, paint) << "the template keeps its own colour";
    EXPECT_EQ(CountNamed("Impact Concrete"), 2);

    world.Step(3);
    // The baseline is taken once the copy exists, so a higher count after the second hit would
    // mean that another copy was made.
    const int objects = world.ObjectCount();
    manager->PlayEffectNormalParticle(concrete, {5, 0, 0}, {0, 1, 0}, paint);
    world.Step(1);
    EXPECT_EQ(concrete.Get(), copy) << "the same copy is reused";
    EXPECT_EQ(world.ObjectCount(), objects);
    EXPECT_EQ(copy->Owner().Position(), Vector3(5, 0, 0));
    EXPECT_EQ(copy->Owner().Forward(), Vector3(0, 1, 0));
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 0) << log.Dump();
}

TEST_F(ImpactEffects, TwoHitsInOneFramePlayOneEffectAtTheSecondPlace)
{
    Handle<ParticleSystem>& metal = manager->bulletImpactEffects[1];
    manager->PlayEffectNormalParticle(metal, {1, 0, 0}, {1, 0, 0}, Color::Red);
    // No frame runs between the two calls, so the second hit has to find the copy the first one
    // has just made and overwrite its place and colour.
    manager->PlayEffectNormalParticle(metal, {-4, 1, 0}, {0, 0, 1}, Color::Blue);
    world.Step(1);
    EXPECT_EQ(CountNamed("Impact Metal"), 2) << "the template and one copy";
    ASSERT_NE(metal.Get(), templates[1]);
    EXPECT_EQ(metal->Owner().Position(), Vector3(-4, 1, 0));
    EXPECT_EQ(metal->startColor, Color::Blue);
    EXPECT_TRUE(metal->IsPlaying());
    EXPECT_EQ(CountNamed("Impact Concrete"), 1) << "other surfaces make nothing";
}

TEST_F(ImpactEffects, SurfaceSelectsItsEffectAndUnknownOnesTakeTheDefault)
{
    EXPECT_EQ(manager->EffectIndexFor(PhysicsMaterial::Find("Concrete")), 0);
    EXPECT_EQ(manager->EffectIndexFor(PhysicsMaterial::Find("Metal")), 1);
    EXPECT_EQ(manager->EffectIndexFor(PhysicsMaterial::Find("Wood")), 2);
    // Dirt is not among the manager's materials; it and a null material both fall back to index 0,
    // the concrete effect.
    EXPECT_EQ(manager->EffectIndexFor(PhysicsMaterial::Find("Dirt")), 0);
    EXPECT_EQ(manager->EffectIndexFor(nullptr), 0);

    manager->PlayImpact(PhysicsMaterial::Find("Wood"), {0, 1, 0}, {0, 1, 0}, Color::Red);
    manager->PlayImpact(PhysicsMaterial::Find("Dirt"), {0, 2, 0}, {0, 1, 0}, Color::Red);
    EXPECT_EQ(CountNamed("Impact Wood"), 2);
    EXPECT_EQ(CountNamed("Impact Metal"), 1);
    EXPECT_EQ(manager->bulletImpactEffects[0]->Owner().Position(), Vector3(0, 2, 0)) << "unlisted: the default";

    // With the list empty even the default index 0 has no element, so the impact must end in a log
    // message and not in a read past the list.
    manager->bulletImpactEffects.clear();
    manager->PlayImpact(nullptr, {0, 0, 0}, {0, 1, 0}, Color::Red);
    EXPECT_TRUE(log.Mentions("no impact effects")) << log.Dump();
}

TEST_F(ImpactEffects, PlaceOnlyKeepsTheRotationAndStopActsOnlyOnAPlayingEffect)
{
    Handle<ParticleSystem>& wood = manager->bulletImpactEffects[2];
    // The handle still refers to the inactive template here, so the call has to leave it as it is.
    manager->StopEffect(wood);
    EXPECT_EQ(wood.Get(), templates[2]) << "stopping makes no copy";
    manager->PlayEffect(wood, {0, 3, 0});
    ASSERT_NE(wood.Get(), templates[2]);
    // PlayEffect gets a place but no normal, so the copy keeps the rotation its template has.
    EXPECT_EQ(wood->Owner().Rotation(), templates[2]->Owner().Rotation());
    EXPECT_EQ(wood->Owner().Position(), Vector3(0, 3, 0));
    manager->StopEffect(wood);
    EXPECT_FALSE(wood->IsPlaying());
}

TEST_F(ImpactEffects, ACopySwitchedOffIsReplacedAndBadInputIsRefused)
{
    Handle<ParticleSystem>& concrete = manager->bulletImpactEffects[0];
    manager->PlayEffectNormal(concrete, {1, 1, 1}, {0, 1, 0});
    ParticleSystem* first = concrete.Get();
    // An inactive copy counts as no copy: the next play makes a fresh one and repoints the handle.
    first->Owner().SetActive(false);
    manager->PlayEffectNormal(concrete, {2, 2, 2}, {0, 1, 0});
    EXPECT_NE(concrete.Get(), first);
    EXPECT_TRUE(concrete->Owner().ActiveInHierarchy());

    // A NaN coordinate must be turned down before it reaches the transform; the copy stays where
    // the last accepted hit put it, at (2, 2, 2).
    manager->PlayEffectNormal(concrete, {NAN, 0, 0}, {0, 1, 0});
    EXPECT_EQ(concrete->Owner().Position(), Vector3(2, 2, 2));
    Handle<ParticleSystem> none;
    manager->PlayEffectNormalParticle(none, {0, 0, 0}, {0, 1, 0}, Color::Red);
    EXPECT_TRUE(log.Mentions("impact effect is missing")) << log.Dump();
}

TEST_F(ImpactEffects, SurfaceListIsWrittenWithItsMaterialsAndACopyKeepsIt)
{
    const Json written = FieldValue(*manager, "materials");
    EXPECT_EQ(written["resource"], "GlobalPhysicsMaterials");
    // The key is matched letter for letter as it is written out, and the order of the names is the
    // order of the effect indices.
    EXPECT_EQ(written["phMatreials"], Json::array({"Concrete", "Metal", "Wood"}));
    GameObject* copy = world.Instantiate(manager->Owner(), {}, Quaternion::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<EffectsManager>()->materials, manager->materials);
}

TEST_F(ImpactEffects, InstanceIsSetOnTheFirstFrameAndGoesWithTheManager)
{
    EXPECT_EQ(EffectsManager::Instance(), manager);
    // Instance() is shared by all worlds in the process: a manager in a second world takes it over
    // on its own first frame.
    HeadlessWorld other;
    EffectsManager& second = other.Spawn<EffectsManager>("Second");
    EXPECT_EQ(EffectsManager::Instance(), manager) << "not before its first frame";
    other.Step(1);
    EXPECT_EQ(EffectsManager::Instance(), &second);
    Destroy(second.Owner());
    // Destroying the current instance clears the pointer at once. It does not go back to the first
    // manager, though that one still lives in the fixture's world.
    EXPECT_EQ(EffectsManager::Instance(), nullptr);
}
