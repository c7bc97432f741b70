/*
 * Turns three configured key names into device triggers once, when the component comes alive; each
 * update then plays at most one animation state for a trigger that has just gone down. Resolve
 * fills the triggers and Pressed tests them, so a key name changed after OnAlive has no effect on
 * Update.
 */
#include "weapons/WeaponAnimation.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"

void WeaponAnimation::OnAlive()
{
    if (fire.empty())
        Log::Error("Please assign a fire aimation in the inspector!");
    if (reload.empty())
        Log::Error("Please assign a reload animation in the inspector!");
    if (draw.empty())
        Log::Error("Please assign a draw animation in the inspector!");
    reloadTrigger = Resolve(reloadKey);
    fireTrigger = Resolve(fireKey);
    drawTrigger = Resolve(drawKey);
}

WeaponAnimation::Trigger WeaponAnimation::Resolve(const std::string& name)
{
    Trigger t;
    // The length test comes first so that name[5] exists: "Mouse1" gives button 1, while "Mouse3"
    // goes on to the key lookup.
    if (name.size() == 6 && name.starts_with("Mouse") && name[5] >= '0' && name[5] <= '2') {
        t.mouseButton = name[5] - '0';
        return t;
    }
    t.key = InputBindings::KeyFromName(name);
    if (t.key == KeyCode::None && !name.empty())
        Log::Warning("WeaponAnimation: no key named '%s'; it plays nothing", name.c_str());
    return t;
}

bool WeaponAnimation::Pressed(const Trigger& t)
{
    if (t.mouseButton >= 0)
        return Input::GetMouseButtonDown(t.mouseButton);
    return t.key != KeyCode::None && Input::GetKeyDown(t.key);
}

void WeaponAnimation::Update(float)
{
    // When several triggers go down in one frame, reload wins over fire and fire over draw. An
    // unassigned winner plays nothing; the next one is not tried.
    const std::string* clip = nullptr;
    if (Pressed(reloadTrigger))
        clip = &reload;
    else if (Pressed(fireTrigger))
        clip = &fire;
    else if (Pressed(drawTrigger))
        clip = &draw;
    if (!clip || clip->empty())
        return;
    if (Animator* a = anim.Get())
        a->Play(*clip);
    else
        Log::WarningOnce(this, "WeaponAnimation on '%s': no Animator in anim; '%s' is not played",
                         Owner().Name().c_str(), clip->c_str());
}
