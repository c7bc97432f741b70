/*
 * Loads scenes and templates from JSON and checks the live objects that come out. RegisterTypes
 * ties the names in the JSON to the component types declared here, so it has to run before a load.
 * The loader then fills fields, resolves references between objects and binds event calls, and a
 * report counts the entries it had to skip. Further tests cover when a requested load takes
 * effect, what survives it, how copies get their own references, and the dump of a running world.
 * The asset root is shared by the tests, so those that change it put it back.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "support/TempDir.h"

namespace
{
// A record nested in a component. It is registered by itself, which lets Door's paint field be
// read from a JSON object.
struct Palette
{
    int currentColor = 0;
    std::vector<Color> colors;
};

// Has fields of many kinds for the loader to fill: numbers, text, object and component handles, a
// nested record, an event list and a list of handles. The defaults matter too: after a rejected
// entry the tests look for speed 1 and opens 0.
class Door : public Component
{
public:
    float speed = 1.0f;
    int opens = 0;
    std::string label;
    Handle<GameObject> frame;
    Handle<Door> partner;
    Palette paint;
    EventList OnOpened;
    std::vector<Handle<GameObject>> hud;

    void Open()
    {
        ++opens;
        OnOpened.Invoke();
    }
    void AddOpens(int n) { opens += n; }
};

// Takes its object out of the scene's lifetime as it wakes. The alive field counts wake-ups, so a
// value of 1 after a second load shows that the object was kept and not woken again.
class Survivor : public Component
{
public:
    int alive = 0;

protected:
    void OnAlive() override
    {
        ++alive;
        Owner().KeepAcrossScenes();
    }
};

// The first one to claim the singleton keeps it. A later one finds the claim taken and destroys
// its whole object, not just itself.
class Manager : public Component
{
protected:
    void OnAlive() override
    {
        if (!Singleton<Manager>::Claim(this)) {
            Destroy(Owner());
            return;
        }
    }
};

class Lookup : public Component
{};

// Binds the names used in the JSON to members and methods. A type missing here would be reported
// and skipped, as "Nonsense" is in the test of bad entries. Each scene test calls this, so
// registering the same type again in one process has to work.
void RegisterTypes()
{
    RegisterRecord<Palette>("Palette").Field("currentColor", &Palette::currentColor).Field("colors", &Palette::colors);
    RegisterComponent<Door>("Door")
        .Field("speed", &Door::speed)
        .Field("opens", &Door::opens)
        .Field("label", &Door::label)
        .Field("frame", &Door::frame)
        .Field("partner", &Door::partner)
        .Field("paint", &Door::paint)
        .Field("OnOpened", &Door::OnOpened)
        .Field("hud", &Door::hud)
        .Method("Open", &Door::Open)
        .Method("AddOpens", &Door::AddOpens);
    RegisterComponent<Survivor>("Survivor");
    RegisterComponent<Manager>("Manager");
    RegisterComponent<Lookup>("Lookup");
}

// Front refers to "back", which comes later in the list, so a reference cannot be resolved as soon
// as it is read. That id names an object while partner holds a Door: the loader picks the Door on
// that object. Lamp starts inactive, which gives the bound SetActive call a visible effect.
const char* TWO_DOORS = R"({
  "objects": [
    { "name": "Frame", "id": "frame", "position": [1, 2, 3], "rotation": [0, 90, 0],
      "children": [ { "name": "Lamp", "id": "lamp", "active": false } ] },
    { "name": "Front", "components": [
        { "type": "Door", "id": "front", "speed": 2.5, "label": "front door", "frame": {"ref": "frame"},
          "partner": {"ref": "back"}, "hud": [{"ref": "frame"}, {"ref": "lamp"}],
          "paint": {"currentColor": 1, "colors": [[1, 0, 0], "#00ff00"]},
          "OnOpened": [ {"target": "back", "call": "AddOpens", "arg": 10},
                        {"target": "lamp", "call": "SetActive", "arg": true} ] } ] },
    { "name": "Back", "id": "back", "components": [ { "type": "Door" } ] }
  ]
})";
}  // namespace

TEST(SceneData, LoadsFieldsReferencesAndEventLists)
{
    RegisterTypes();
    HeadlessWorld world;
    LogCapture log;
    const SceneLoadReport report = world.LoadSceneFromText("Doors", TWO_DOORS);
    ASSERT_TRUE(report.loaded) << report.error;
    EXPECT_EQ(report.problems, 0) << log.Dump();

    Door* front = world.FindObject("Front")->GetComponent<Door>();
    Door* back = world.FindObject("Back")->GetComponent<Door>();
    GameObject* frame = world.FindObject("Frame");
    ASSERT_TRUE(front && back && frame);
    EXPECT_FLOAT_EQ(front->speed, 2.5f);
    EXPECT_EQ(front->label, "front door");
    EXPECT_EQ(front->frame.Get(), frame);
    EXPECT_EQ(front->partner.Get(), back);
    ASSERT_EQ(front->hud.size(), 2u);
    EXPECT_EQ(front->hud[1]->Name(), "Lamp");
    EXPECT_EQ(front->paint.currentColor, 1);
    ASSERT_EQ(front->paint.colors.size(), 2u);
    EXPECT_EQ(front->paint.colors[1], Color::Green);
    EXPECT_EQ(frame->Position(), Vector3(1, 2, 3));
    EXPECT_EQ(frame->Rotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(world.ActiveScene().Name(), "Doors");
    EXPECT_EQ(FieldValue(*front, "label"), "front door");
    EXPECT_TRUE(SetFieldValue(*front, "speed", 4.0));
    EXPECT_FLOAT_EQ(front->speed, 4.0f);
    // Text offered to a number field is refused, and the 4 set just before stays.
    EXPECT_FALSE(SetFieldValue(*front, "speed", "quick"));
    EXPECT_FLOAT_EQ(front->speed, 4.0f);

    GameObject* lamp = front->hud[1].Get();
    EXPECT_FALSE(lamp->ActiveSelf());
    front->Open();
    EXPECT_EQ(back->opens, 10) << "bound call with its constant argument";
    EXPECT_TRUE(lamp->ActiveSelf()) << "SetActive bound on the object";

    front->OnOpened.AddListener([back] { back->opens += 100; });
    // Bound calls and listeners both run, so Back goes from 10 to 10 + 10 + 100 = 120. With the
    // listener gone only the bound call adds its 10, which gives 130.
    front->OnOpened.Invoke();
    EXPECT_EQ(back->opens, 120);
    front->OnOpened.RemoveAllListeners();
    front->OnOpened.Invoke();
    EXPECT_EQ(back->opens, 130) << "data-bound calls stay after listeners are removed";
}

TEST(SceneData, BadEntriesAreLoggedSkippedAndCounted)
{
    RegisterTypes();
    HeadlessWorld world;
    LogCapture log;
    const SceneLoadReport report = world.LoadSceneFromText("Broken", R"({
      "objects": [
        { "name": "A", "components": [
            { "type": "Nonsense" },
            { "type": "Door", "speed": "fast", "wings": 2, "partner": {"ref": "nobody"}, "opens": 2.5 } ] },
        { "name": "B", "layer": 40 },
        42
      ]
    })");
    ASSERT_TRUE(report.loaded);
    // The seven are the unknown type, text for speed, the unknown field wings, the reference to
    // nobody, 2.5 for the whole number opens, layer 40, and the bare 42 in the list of objects.
    EXPECT_EQ(report.problems, 7) << log.Dump();
    EXPECT_TRUE(log.Has("scenes/Broken.json: object 'A', component 'Nonsense': unknown component type 'Nonsense'; "
                        "skipped"))
        << log.Dump();
    EXPECT_TRUE(log.Has("scenes/Broken.json: object 'A', component 'Door', field 'speed': expected a number, got "
                        "text; default kept"));
    EXPECT_TRUE(log.Has("scenes/Broken.json: object 'A', component 'Door', field 'wings': Door has no such field; "
                        "skipped"));
    EXPECT_TRUE(log.Has("scenes/Broken.json: reference 'nobody' points nowhere"));
    EXPECT_TRUE(log.Mentions("layer 40 is outside 0..31"));

    Door* door = world.FindObject("A")->GetComponent<Door>();
    ASSERT_NE(door, nullptr) << "the rest of the object still loads";
    EXPECT_FLOAT_EQ(door->speed, 1.0f);
    EXPECT_EQ(door->opens, 0);
    EXPECT_EQ(door->partner.Get(), nullptr);
    EXPECT_EQ(world.FindObject("B")->Layer(), 0);
}

TEST(SceneData, InvalidJsonIsRefusedWithLineAndColumnAndChangesNothing)
{
    RegisterTypes();
    HeadlessWorld world;
    ASSERT_TRUE(world.LoadSceneFromText("Doors", TWO_DOORS).loaded);
    LogCapture log;
    const SceneLoadReport bad = world.LoadSceneFromText("Torn", "{\n  \"objects\": [\n    { \"name\": \"X\" \n  ]\n}");
    EXPECT_FALSE(bad.loaded);
    EXPECT_NE(bad.error.find("scenes/Torn.json:4:3"), std::string::npos) << bad.error;
    EXPECT_EQ(world.ActiveScene().Name(), "Doors");
    EXPECT_NE(world.FindObject("Front"), nullptr);

    // This text is valid JSON, but its top level is a list and not an object, so it is refused as
    // well.
    EXPECT_FALSE(world.LoadSceneFromText("Shape", "[1, 2]").loaded);
    EXPECT_FALSE(world.LoadScene("../../etc/passwd").loaded) << "scene names are never paths";
    EXPECT_TRUE(log.Mentions("is not a plain name"));
}

TEST(SceneData, LoadReplacesTheSceneAndKeepsSurvivors)
{
    RegisterTypes();
    HookLog().clear();
    HeadlessWorld world;
    world.LoadSceneFromText("First", R"({"objects": [
        {"name": "Keeper", "components": [{"type": "Survivor"}, {"type": "Manager"}]},
        {"name": "Local"}]})");
    Survivor* keeper = world.FindObject("Keeper")->GetComponent<Survivor>();
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(Singleton<Manager>::Instance(), world.FindObject("Keeper")->GetComponent<Manager>());

    // A load asked for during a frame happens when the frame ends.
    struct Loader : Component
    {
        void Update(float) override
        {
            // Without the flag, each further Update of this component would ask for the load
            // again.
            if (!asked)
                World::Current().LoadSceneFromText("Second", R"({"objects": [
                    {"name": "Duplicate", "components": [{"type": "Manager"}]},
                    {"name": "Fresh"}]})");
            asked = true;
        }
        bool asked = false;
    };
    world.FindObject("Local")->AddComponent<Loader>();
    // Update asks for the load and the scenes are swapped at the end of the same step. Duplicate's
    // Manager then wakes while Keeper's still holds the claim, so it destroys its own object.
    world.Step(1);
    EXPECT_EQ(world.ActiveScene().Name(), "Second");
    EXPECT_EQ(world.FindObject("Local"), nullptr);
    EXPECT_NE(world.FindObject("Fresh"), nullptr);
    EXPECT_EQ(world.FindObject("Keeper")->GetComponent<Survivor>(), keeper);
    EXPECT_EQ(keeper->alive, 1);
    EXPECT_EQ(world.FindObject("Duplicate"), nullptr) << "the later manager removed itself";
    EXPECT_EQ(Singleton<Manager>::Instance(), world.FindObject("Keeper")->GetComponent<Manager>());
}

TEST(SceneData, LookupSingletonLogsItsTextWhenMissing)
{
    RegisterTypes();
    HeadlessWorld world;
    LogCapture log;
    // Lookup takes the text to log as an error when there is no instance, and returns null in that
    // case.
    EXPECT_EQ(Singleton<Lookup>::Lookup("There Is No Lookup In The Scene"), nullptr);
    EXPECT_TRUE(log.HasAt(LogLevel::Error, "There Is No Lookup In The Scene"));
    Lookup& l = world.Spawn<Lookup>();
    EXPECT_EQ(Singleton<Lookup>::Lookup("There Is No Lookup In The Scene"), &l);
    Destroy(l.Owner());
    // Clearing drops the message of the first lookup, so the count of 1 belongs to the lookup
    // after the destroy. No frame is stepped in between: a destroyed component stops being found
    // at once.
    log.Clear();
    EXPECT_EQ(Singleton<Lookup>::Lookup("There Is No Lookup In The Scene"), nullptr) << "a destroyed one is none";
    EXPECT_EQ(log.Count("There Is No Lookup In The Scene"), 1);
}

TEST(SceneData, TemplatesAndCopiesGetTheirOwnReferences)
{
    RegisterTypes();
    TempDir dir;
    dir.Write("resources/Gate.json", R"({"object": {"name": "Gate", "id": "gate", "components": [
        {"type": "Door", "frame": {"ref": "post"}}],
        "children": [{"name": "Post", "id": "post", "position": [0, 1, 0]}]}})");
    // A template that names itself would expand without end. The loader stops at a nesting limit
    // and logs it, and the rest of the scene that uses it still loads.
    dir.Write("resources/Loop.json", R"({"object": {"template": "Loop"}})");
    dir.Write("scenes/Yard.json", R"({"objects": [{"template": "Gate", "name": "Yard Gate", "position": [5, 0, 0]},
        {"template": "Loop"},
        {"template": "Gate", "name": "Fast Gate", "components": [{"type": "Door", "speed": 3}]}]})");
    Assets::SetRoot(dir.path);
    // Templates are cached by name, so the cache is emptied whenever the root changes; otherwise a
    // name could still give the content read under the former root.
    Resources::ClearCache();
    HeadlessWorld world;
    LogCapture log;

    ASSERT_TRUE(world.LoadScene("Yard").loaded);
    EXPECT_TRUE(log.Mentions("templates nest deeper than")) << log.Dump();
    GameObject* placed = world.FindObject("Yard Gate");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->Position(), Vector3(5, 0, 0));
    EXPECT_EQ(placed->GetComponent<Door>()->frame.Get(), placed->FindChild("Post"));
    // A copy's entry for a component its template has sets that component's fields.
    GameObject* fast = world.FindObject("Fast Gate");
    ASSERT_NE(fast, nullptr);
    std::vector<Door*> doors;
    fast->GetComponents(doors);
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_FLOAT_EQ(doors[0]->speed, 3.0f);
    EXPECT_EQ(doors[0]->frame.Get(), fast->FindChild("Post")) << "fields the entry leaves out stay the template's";

    const Template* gate = Resources::LoadTemplate("Gate");
    ASSERT_NE(gate, nullptr);
    GameObject* a = world.Instantiate(*gate, {1, 0, 0}, Quaternion::Identity());
    // The position passed in is in world space even with a parent: b stands at (2, 0, 0) although
    // its parent is at (5, 0, 0). Its Post sits one unit up, and a half turn about the vertical
    // axis leaves that offset alone, hence (2, 1, 0).
    GameObject* b = world.Instantiate(*gate, {2, 0, 0}, Quaternion::Euler(0, 180, 0), placed);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetComponent<Door>()->frame.Get(), a->FindChild("Post"));
    EXPECT_EQ(b->GetComponent<Door>()->frame.Get(), b->FindChild("Post"));
    EXPECT_EQ(b->Parent(), placed);
    EXPECT_EQ(b->Position(), Vector3(2, 0, 0));
    EXPECT_EQ(b->FindChild("Post")->Position(), Vector3(2, 1, 0));

    // A copy of a scene object points at its own parts, and at outside objects as before.
    Door* door = a->GetComponent<Door>();
    door->partner = placed->GetComponent<Door>();
    // Set on the live object and not in the template, where speed keeps its default of 1. Finding
    // 7 on the copy shows that Instantiate takes the object's present values.
    door->speed = 7.0f;
    GameObject* copy = world.Instantiate(*a, {0, 0, 9}, Quaternion::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<Door>()->frame.Get(), copy->FindChild("Post"));
    EXPECT_EQ(copy->GetComponent<Door>()->partner.Get(), placed->GetComponent<Door>());
    EXPECT_FLOAT_EQ(copy->GetComponent<Door>()->speed, 7.0f);

    EXPECT_EQ(Resources::LoadTemplate("Missing"), nullptr);
    EXPECT_TRUE(log.Mentions("cannot load template 'Missing'"));
    // The root outlives this test, so it is set back to the shipped test assets for those that
    // follow.
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    Resources::ClearCache();
}

TEST(SceneData, BackgroundLoadReportsDone)
{
    RegisterTypes();
    TempDir dir;
    dir.Write("scenes/Next.json", R"({"objects": [{"name": "Arrived"}]})");
    Assets::SetRoot(dir.path);
    HeadlessWorld world;
    auto op = world.LoadSceneAsync("Next");
    auto missing = world.LoadSceneAsync("Nowhere");
    int frames = 0;
    // The limit of 10 frames keeps a load that does not finish from hanging the test. Until the
    // operation is done, none of the new scene's objects may be found.
    while (!op->isDone && frames < 10) {
        EXPECT_EQ(world.FindObject("Arrived"), nullptr);
        world.Step(1);
        ++frames;
    }
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_GT(frames, 1) << "spread over frames";
    EXPECT_NE(world.FindObject("Arrived"), nullptr);
    // A load that fails must be marked done as well, or code waiting on isDone would wait forever.
    EXPECT_TRUE(missing->isDone && missing->failed);
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
}

TEST(SceneData, ALoadAskedFromAnEventListWaitsForTheEndOfTheFrame)
{
    // A button's click that leaves for another scene must not free the button while its
    // calls still run, inside a frame or outside one.
    RegisterTypes();
    HeadlessWorld world;
    world.LoadSceneFromText("Here", R"({"objects": [{"name": "Button Holder"}]})");
    EventList click;
    click.AddListener([&] { world.LoadSceneFromText("There", R"({"objects": [{"name": "Arrived"}]})"); });
    // Invoked between frames, so the load is held back until the end of the next Step.
    click.Invoke();
    EXPECT_NE(world.FindObject("Button Holder"), nullptr) << "still here while the click runs";
    EXPECT_EQ(world.FindObject("Arrived"), nullptr);
    world.Step(1);
    EXPECT_EQ(world.FindObject("Button Holder"), nullptr);
    EXPECT_NE(world.FindObject("Arrived"), nullptr);
}

TEST(SceneData, DumpShowsObjectsComponentsAndFields)
{
    RegisterTypes();
    HeadlessWorld world;
    world.LoadSceneFromText("Doors", TWO_DOORS);
    world.Step(2);
    const Json dump = world.Dump();
    EXPECT_EQ(dump["frame"], 2);
    const Json& objects = dump["scenes"][0]["objects"];
    // Only root objects are listed here; Lamp appears under the children of Frame.
    ASSERT_EQ(objects.size(), 3u);
    const Json& front = objects[1];
    EXPECT_EQ(front["name"], "Front");
    EXPECT_EQ(front["components"][0]["type"], "Door");
    EXPECT_EQ(front["components"][0]["speed"], 2.5);
    // A component reference is written as the object's name and the component's type, not as the
    // id used in the scene text.
    EXPECT_EQ(front["components"][0]["partner"]["ref"], "Back#Door");
    EXPECT_EQ(objects[0]["children"][0]["activeInHierarchy"], false);
}
