#pragma once
// A gun model animated by named clips: the fire, reload and draw clips play on keyboard
// and mouse keys read straight from the device. Stand-alone; no other component uses it.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"

class Animator;

class WeaponAnimation : public Component
{
public:
    Handle<Animator> anim;  // plays the clips by state name
    std::string fire;       // state names; empty: not assigned
    std::string reload;
    std::string draw;
    std::string reloadKey = "R";     // key names as the bindings file spells them
    std::string fireKey = "Mouse0";  // "Mouse0" to "Mouse2": a pointer button
    std::string drawKey = "D";

protected:
    void OnAlive() override;
    void Update(float dt) override;

private:
    struct Trigger
    {
        KeyCode key = KeyCode::None;
        int mouseButton = -1;
    };
    static Trigger Resolve(const std::string& name);
    static bool Pressed(const Trigger& t);

    Trigger reloadTrigger, fireTrigger, drawTrigger;
};
