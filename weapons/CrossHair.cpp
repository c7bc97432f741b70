/*
 * Eases the crosshair's size and opacity towards targets chosen afresh each frame from the
 * player's speed, the weapon sway and the held gun's aiming. OnFirstFrame resolves the handles and
 * records the starting width that Update scales from. Apart from the inventory, without which
 * Update does nothing, a missing part only drops its own effect.
 */
#include "weapons/CrossHair.h"

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"
#include "weapons/WeaponSway.h"

void CrossHair::OnFirstFrame()
{
    // A crosshair inside the shared HUD template cannot point at a scene's player: it
    // takes the scene's inventory.
    WeaponHandler* given = targetPlayerWeapon.Get();
    if (!given)
        given = World::Current().FindFirst<WeaponHandler>();
    if (!given) {
        Log::Warning("CrossHair on '%s': no player set in targetPlayerWeapon and no inventory in the scene; the "
                     "crosshair stays as it is",
                     Owner().Name().c_str());
        return;
    }
    // Looked up on the given inventory's own object; when found, the search below starts from that
    // object and replaces targetPlayerWeapon with the inventory it finds.
    controller = given->GetComponent<Rigidbody>();
    if (Rigidbody* body = controller.Get())
        targetPlayerWeapon = body->Owner().FindInChildren<WeaponHandler>(true);
    else
        Log::Warning("CrossHair on '%s': the player '%s' has no Rigidbody; running does not widen the crosshair",
                     Owner().Name().c_str(), given->Owner().Name().c_str());
    if (WeaponHandler* wh = targetPlayerWeapon.Get())
        sway = wh->Owner().FindInChildren<WeaponSway>(true);
    canvasGroup = GetComponent<CanvasGroup>();
    if (!canvasGroup)
        Log::Warning("CrossHair on '%s': no CanvasGroup on its object; aiming does not fade it",
                     Owner().Name().c_str());
    // Only the width is kept, and Update uses it for both sides, so the rectangle is driven
    // towards a square.
    if (UiRect* r = transformR.Get())
        startScale = r->Size().x;
    else
        Log::Warning("CrossHair on '%s': no transformR rectangle; it does not widen", Owner().Name().c_str());
}

void CrossHair::Update(float dt)
{
    const WeaponHandler* wh = targetPlayerWeapon.Get();
    if (!wh)
        return;
    bool wide = false;
    // The full velocity is measured, so vertical movement such as falling widens it as well.
    if (const Rigidbody* body = controller.Get())
        wide = body->Velocity().Magnitude() > RUN_SPEED;
    if (!wide)
        if (const WeaponSway* s = sway.Get())
            wide = Mathf::Clamp01(s->mouseX + s->mouseY) > 0.5f;
    if (UiRect* r = transformR.Get()) {
        const float size = wide ? startScale * WIDE_SCALE : startScale;
        // Each frame covers a share of the remaining gap: at 60 frames a second the share is 0.5,
        // so a start of 40 heading for 120 goes to 80, then 100.
        r->SetSize(Vector2::Lerp(r->Size(), Vector2(size, size), dt * SIZE_RATE));
    }
    if (CanvasGroup* group = canvasGroup.Get()) {
        const Weapon* w = wh->currentWeapon.Get();
        // Holding no gun counts as not aiming, so the crosshair stays visible.
        const float alpha = w && w->aiming ? 0.0f : 1.0f;
        group->alpha = Mathf::Lerp(group->alpha, alpha, dt * FADE_RATE);
    }
}
