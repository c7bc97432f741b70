// Every scene the game ships loads without a skipped entry, and the viewer's controls work.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/core/Serialization.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "support/TempDir.h"

TEST(ShippedScenes, LoadWithoutProblems)
{
    RegisterGameTypes();
    TempDir data;
    Paths::SetPersistentDataPath(data.path);
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    int scenes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(STREETPAINT_TEST_ASSETS) + "/scenes")) {
        if (entry.path().extension() != ".json")
            continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        LogCapture log;
        HeadlessWorld world;
        PrepareWorld(world);
        const SceneLoadReport report = world.LoadScene(name);
        ASSERT_TRUE(report.loaded) << report.error;
        world.Step(30);
        EXPECT_EQ(report.problems, 0) << log.Dump();
        EXPECT_EQ(log.CountAt(LogLevel::Error), 0) << log.Dump();
        ++scenes;
    }
    EXPECT_GE(scenes, 4);
}

TEST(ShippedScenes, ViewerControlsReachTheScene)
{
    RegisterGameTypes();
    HeadlessWorld world;
    PrepareWorld(world);
    ASSERT_TRUE(world.LoadScene("Viewer").loaded);
    world.Step(2);
    Light* sun = world.FindObject("Sun")->GetComponent<Light>();
    Slider* slider = world.FindObject("HUD/Sun Slider")->GetComponent<Slider>();
    ASSERT_TRUE(sun && slider);
    slider->SetValue(0.3f);
    EXPECT_FLOAT_EQ(sun->intensity, 0.3f);
    slider->SetValue(9.0f);
    EXPECT_FLOAT_EQ(sun->intensity, 1.5f) << "the slider keeps to its range";

    ParticleSystem* fountain = world.FindObject("Paint Fountain")->GetComponent<ParticleSystem>();
    fountain->Stop();
    world.Step(1);
    EXPECT_FALSE(fountain->IsPlaying());
    world.FindObject("HUD/Paint Button")->GetComponent<Button>()->Press();
    EXPECT_TRUE(fountain->IsPlaying());
}

// Every registered component, with every field given each kind of wrong value, loads,
// runs a few frames and unloads without crashing: bad data gets a log line and a default.
TEST(ShippedScenes, WrongValuesInEveryFieldNeverCrash)
{
    RegisterGameTypes();
    TempDir data;
    Paths::SetPersistentDataPath(data.path);
    const Json wrongValues[] = {"text",
                                1e30,
                                -1e30,
                                2147483647,
                                -1,
                                0,
                                Json::array(),
                                Json::object(),
                                nullptr,
                                Json{{"ref", "nowhere"}},
                                Json::array({1, "a", nullptr}),
                                true};
    int loaded = 0;
    for (const TypeInfo* type : TypeRegistry::All()) {
        if (!type->isComponent || !type->createComponent)
            continue;
        SCOPED_TRACE(type->name);
        for (const Json& wrong : wrongValues) {
            Json component = Json::object();
            component["type"] = type->name;
            for (const TypeInfo* t = type; t; t = t->base)
                for (const FieldInfo& f : t->fields)
                    component[f.name] = wrong;
            Json subject = Json::object();
            subject["name"] = "Subject";
            subject["components"] = Json::array({component});
            subject["children"] = Json::array({Json{{"name", "Child"}}});
            Json scene = Json::object();
            scene["objects"] = Json::array({subject});
            LogCapture log;
            HeadlessWorld world;
            PrepareWorld(world);
            ASSERT_TRUE(world.LoadSceneFromText("Wrong", scene.dump()).loaded);
            world.Step(5);
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 100);
}

namespace
{
// A reference field pointed at a target made for it.
struct AimedField
{
    std::string name;
    Handle<GameObject> target;
};

// Objects carrying one registered component each, plus a bare one: among them every
// reference field finds a target of its type. Made only for subjects whose fields could
// hold a reference (a field that writes null or a list).
std::vector<Handle<GameObject>> MakeTargets(World& world, const Component& subject)
{
    bool mayRefer = false;
    for (const TypeInfo* t = &subject.Type(); t; t = t->base)
        for (const FieldInfo& f : t->fields) {
            SaveContext save;
            const Json value = f.write(&subject, save);
            mayRefer = mayRefer || value.is_null() || value.is_array();
        }
    std::vector<Handle<GameObject>> targets;
    if (!mayRefer)
        return targets;
    targets.emplace_back(&world.CreateObject("Target"));
    for (const TypeInfo* type : TypeRegistry::All()) {
        if (!type->isComponent || !type->createComponent)
            continue;
        GameObject& o = world.CreateObject("Target " + type->name);
        o.AddComponent(*type);
        targets.emplace_back(&o);
    }
    return targets;
}

// Points each reference field of `c` (a list of references gets one entry) at the first
// target that the field takes, as scene data would; other fields are left as they were.
std::vector<AimedField> AimReferenceFields(Component& c, const std::vector<Handle<GameObject>>& targets)
{
    std::vector<AimedField> aimed;
    if (targets.empty())
        return aimed;
    for (const TypeInfo* t = &c.Type(); t; t = t->base)
        for (const FieldInfo& f : t->fields) {
            SaveContext before;
            const Json current = f.write(&c, before);
            if (!current.is_null() && !current.is_array())
                continue;
            const Json ref{{"ref", "target"}};
            bool found = false;
            for (const Handle<GameObject>& target : targets) {
                if (!target)
                    continue;  // a second singleton removes itself
                LoadContext ctx("reference probe");
                ctx.objects["target"] = target.Get();
                const bool read = f.read(&c, current.is_array() ? Json::array({ref}) : ref, ctx);
                ctx.RunFixups();
                SaveContext after;
                const std::string written = f.write(&c, after).dump();
                if (read && ctx.problems == 0 && written.find("\"ref\"") != std::string::npos) {
                    aimed.push_back({t->name + "." + f.name, target});
                    found = true;
                    break;
                }
            }
            if (!found) {
                LoadContext restore("reference probe");
                f.read(&c, current, restore);
                restore.RunFixups();
            }
        }
    return aimed;
}
}  // namespace

// Every registered component through a whole life made by code: added, its references
// pointed at live targets that are then destroyed, switched off and on, disabled, copied,
// destroyed, and its scene unloaded. A reference left dangling reads freed memory in the
// steps, the dump or the copy (the sanitizer build reports it).
TEST(ShippedScenes, EveryComponentSurvivesItsLifecycle)
{
    RegisterGameTypes();
    TempDir data;
    Paths::SetPersistentDataPath(data.path);
    int lived = 0;
    std::set<std::string> aimedFields;
    for (const TypeInfo* type : TypeRegistry::All()) {
        if (!type->isComponent || !type->createComponent)
            continue;
        SCOPED_TRACE(type->name);
        LogCapture log;
        HeadlessWorld world;
        PrepareWorld(world);
        world.LoadSceneFromText("Life", R"({"objects": [{"name": "Ground"}]})");
        GameObject& parent = world.CreateObject("Parent");
        GameObject& o = world.CreateObject("Subject", &parent);
        world.CreateObject("Child", &o);
        Component* c = o.AddComponent(*type);
        ASSERT_NE(c, nullptr);
        const Handle<Component> component(c);  // taken now: singletons may remove a copy of themselves
        const std::vector<AimedField> aimed = AimReferenceFields(*c, MakeTargets(world, *c));
        world.Step(3);
        if (component) {
            // A copy made while the targets live refers to them as well.
            const Handle<GameObject> earlyCopy(world.Instantiate(o, {2, 0, 0}, Quaternion::Identity()));
            for (const AimedField& a : aimed) {
                aimedFields.insert(a.name);
                if (GameObject* target = a.target.Get())
                    Destroy(*target);
            }
            world.Step(2);
            for (const AimedField& a : aimed) {
                SCOPED_TRACE(a.name);
                const std::string field = a.name.substr(a.name.find('.') + 1);
                if (component) {
                    EXPECT_EQ(FieldValue(*component.Get(), field).dump().find("\"ref\""), std::string::npos)
                        << "still refers to its destroyed target";
                }
            }
            const Json dumped = world.Dump();
            EXPECT_TRUE(dumped.is_object());
            if (earlyCopy)
                Destroy(*earlyCopy.Get());
            world.Step(1);
        }
        parent.SetActive(false);
        world.Step(1);
        parent.SetActive(true);
        world.Step(1);
        if (component) {
            c->SetEnabled(false);
            world.Step(1);
            c->SetEnabled(true);
        }
        world.Step(1);
        const Handle<GameObject> copy(world.Instantiate(o, {1, 0, 0}, Quaternion::Identity()));
        world.Step(1);
        Destroy(o);
        world.Step(2);
        if (copy)
            Destroy(*copy.Get(), 0.05f);
        world.Step(5);
        world.LoadSceneFromText("Empty", R"({"objects": []})");
        world.Step(2);
        ++lived;
    }
    EXPECT_GT(lived, 40);
    // The probe must find the fields it exists for, or the test proves nothing.
    for (const char* known : {"Joint.connectedBody", "Slider.fillRect", "Slider.handleRect", "Button.targetGraphic",
                              "EconomyData.cashText", "TouchStick.knob", "Pinger.target"})
        EXPECT_TRUE(aimedFields.count(known)) << known;
}
