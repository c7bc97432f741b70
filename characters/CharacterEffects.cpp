/*
 * A hit only sets the stored colour to white. The repeating step blends that colour towards black
 * and then writes it to the bodies, so the first value shown is already blended.
 */
#include "characters/CharacterEffects.h"

#include "characters/Actor.h"
#include "characters/CharacterMotor.h"
#include "characters/Hit.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace
{
constexpr MessageId OP_HANDLE_FRESNEL_EFFECT("HandleFresnelEffect");
constexpr float FADE_INTERVAL = 0.05f;  // game seconds between fade steps
constexpr float FADE_RATE = 30.0f;      // per second of the frame's time: 0.5 at 60 fps
}  // namespace

void CharacterEffects::OnFirstFrame()
{
    GameObject& o = Owner();
    anim = o.GetComponent<Animator>();
    states = o.GetComponent<CharacterMotor>();
    actor = o.GetComponent<Actor>();
    CallRepeating(OP_HANDLE_FRESNEL_EFFECT, FADE_INTERVAL, FADE_INTERVAL);
}

void CharacterEffects::OnHit(const Hit&)
{
    fresnelColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void CharacterEffects::HandleFresnelEffect()
{
    // At 30 fps or slower the factor is 1 and one step reaches black; at 60 fps white goes to 0.5,
    // then 0.25.
    const float factor = Mathf::Clamp01(GetWorld().Time().deltaTime * FADE_RATE);
    fresnelColor = Color::Lerp(fresnelColor, Color(0.0f, 0.0f, 0.0f, 1.0f), factor);
    // An empty handle or a body without a material is skipped.
    for (const Handle<SkinnedMeshRenderer>& body : bodyMesh)
        if (SkinnedMeshRenderer* r = body.Get())
            if (Material* m = r->GetMaterial())
                m->SetColor(propertyEffect, fresnelColor);
}
