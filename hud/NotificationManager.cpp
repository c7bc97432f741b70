#include "hud/NotificationManager.h"

#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "hud/MainNotification.h"
#include "hud/SmallNotification.h"

namespace
{
Handle<NotificationManager> registered;

constexpr const char* NO_MANAGER = "There is no Notofication manager in the scene";
constexpr size_t LIST_ROOM = 16;  // messages alive at once before a list grows

// Whether the missing manager has been reported in the scene loaded now: callers ask
// every time they report, and the line should appear once per scene.
class MissingManagerReport : public WorldSystem
{
public:
    bool reported = false;
    void SceneUnloading(Scene&) override { reported = false; }
    void SceneLoaded(Scene&) override { reported = false; }
};
}  // namespace

NotificationManager* NotificationManager::Instance()
{
    if (NotificationManager* m = registered.Get())
        return m;
    World* world = World::CurrentOrNull();
    if (!world)
        return nullptr;
    if (NotificationManager* found = world->FindFirst<NotificationManager>()) {
        registered = found;
        return found;
    }
    MissingManagerReport& report = world->System<MissingManagerReport>();
    if (!report.reported) {
        report.reported = true;
        Log::Write(LogLevel::Error, NO_MANAGER);
    }
    return nullptr;
}

void NotificationManager::OnAlive()
{
    // Made here rather than on the first frame: a message asked for in between is kept.
    // A copy of a manager starts with lists of its own.
    smaalNotif.clear();
    mainNotiffs.clear();
    smaalNotif.reserve(LIST_ROOM);
    mainNotiffs.reserve(LIST_ROOM);
}

void NotificationManager::OnDestroyed()
{
    if (registered.Holds(this))
        registered.Reset();
}

template <class T>
T* NotificationManager::Make(const TemplateRef& source, const Handle<GameObject>& container, std::string_view text)
{
    const Template* t = source.Get();
    if (!t) {
        // Two texts, so that each missing template is reported once.
        if (!source && std::is_same_v<T, MainNotification>)
            Log::WarningOnce(this, "NotificationManager on '%s': no mainNotifTemplate", Owner().Name().c_str());
        else if (!source)
            Log::WarningOnce(this, "NotificationManager on '%s': no smallNotifTemplate", Owner().Name().c_str());
        return nullptr;
    }
    GameObject* parent = container.Get();
    if (!parent) {
        Log::WarningOnce(this, "NotificationManager on '%s': no container for a %s; it goes under the manager",
                         Owner().Name().c_str(), TypeOf<T>().name.c_str());
        parent = &Owner();
    }
    GameObject* made = GetWorld().Instantiate(*t, parent->Position(), parent->Rotation(), parent);
    if (!made)
        return nullptr;
    made->SetLocalPosition(Vector3::Zero());
    made->SetLocalScale(Vector3::One());
    T* message = made->GetComponent<T>();
    if (!message) {
        Log::WarningOnce(this, "NotificationManager on '%s': template '%s' carries no %s", Owner().Name().c_str(),
                         source.name.c_str(), TypeOf<T>().name.c_str());
        Destroy(*made);
        return nullptr;
    }
    message->SetText(text);
    return message;
}

void NotificationManager::ShowMainNotification(std::string_view text)
{
    if (MainNotification* m = Make<MainNotification>(mainNotifTemplate, mainNotifContainer, text))
        mainNotiffs.emplace_back(m);
}

void NotificationManager::SmallNotifNormal(std::string_view text)
{
    if (SmallNotification* s = Make<SmallNotification>(smallNotifTemplate, smallNotifContainer, text))
        smaalNotif.emplace_back(s);
}

void NotificationManager::SmallNotifNormalScaleable(std::string_view text, bool val)
{
    for (const Handle<SmallNotification>& h : smaalNotif) {
        SmallNotification* s = h.Get();
        if (!s || s->notifType != SmallNotifType::drift)
            continue;
        if (val) {
            s->timer = 0.0f;
            s->SetText(text);
        }
        return;
    }
    if (SmallNotification* s = Make<SmallNotification>(smallNotifTemplate, smallNotifContainer, text)) {
        s->notifType = SmallNotifType::drift;
        smaalNotif.emplace_back(s);
    }
}

template <class T>
void NotificationManager::Advance(std::vector<Handle<T>>& list, float slotHeight, float dt)
{
    const float glide = GLIDE_RATE * dt;
    for (size_t i = 0; i < list.size();) {
        T* message = list[i].Get();
        if (!message) {
            // Destroyed by someone else: the ones behind move up as for a closed one.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        message->Tick();
        GameObject& o = message->Owner();
        Vector3 p = o.LocalPosition();
        p.y = Mathf::Lerp(p.y, slotHeight * static_cast<float>(i), glide);
        o.SetLocalPosition(p);
        if (message->ended) {
            // The next one takes this index, so it too is ticked and moved this frame.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            message->DestroyNotofocation();
            continue;
        }
        ++i;
    }
}

void NotificationManager::Update(float dt)
{
    Advance(smaalNotif, SMALL_SLOT_HEIGHT, dt);
    Advance(mainNotiffs, MAIN_SLOT_HEIGHT, dt);
}
