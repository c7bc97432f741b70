/*
 * Paints or erases decals on whatever lies straight ahead, according to the mouse buttons. Each
 * frame Update copies the picker's choice, settles the colour and then runs one pass: painting if
 * requested, else erasing while the middle button is held. Both passes cast a ray into the shared
 * hits list and go through it in order, choosing texture and number of coats by the object's name.
 * The colour is a member that a pass may change on the way, so one surface can affect those behind
 * it until the next Update sets it again.
 */
#include "effects/Painter.h"

#include <cmath>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/PaintKit.h"
#include "menus/UIScaller.h"

namespace
{
constexpr std::string_view CUSTOM_SHADER = "BrindleCustomShader";
constexpr std::string_view TRANSPARENT = "BrindleTransparent";
constexpr std::string_view TRANSPARENT_CUTOUT = "BrindleTransparentCutout";
constexpr const char* SLICE_GUIDE = "_SliceGuide";
const Color BRUSH_WHITE{1.0f, 1.0f, 1.0f, 0.3f};
}  // namespace

void Painter::OnAlive()
{
    // Makes room for 32 hits up front, as the list is filled again on each cast.
    hits.reserve(32);
}

void Painter::NewAngle()
{
    PaintKit::SetDecalAngle(static_cast<float>(Random::Range(0, 360)));
}

void Painter::Update(float)
{
    DecalSize = UIScaller::DecalSize;
    Decal = UIScaller::current;
    const bool random = Input::GetMouseButton(1);
    if (random && colors.empty()) {
        Log::WarningOnce(this, "Painter on '%s': no colors to pick from; white is used", Owner().Name().c_str());
        current = BRUSH_WHITE;
    } else {
        current = random ? colors[static_cast<size_t>(Random::Range(0, static_cast<int>(colors.size())))] : BRUSH_WHITE;
    }
    // The picker's first decal paints continuously while a button is held; the others once per press.
    bool request;
    // For these decals the opaque alpha replaces the 0.3 of the white brush or the palette
    // colour's own alpha. A held button gives no new request, so one press paints in one frame.
    if (UIScaller::selected != 0) {
        request = Input::GetMouseButtonDown(0) || Input::GetMouseButtonDown(1);
        current.a = 1.0f;
    } else {
        request = Input::GetMouseButton(0) || random;
    }
    if (request)
        PaintHits(random);
    else if (Input::GetMouseButton(2))
        RestoreHits();
}

void Painter::CastAhead()
{
    Physics::RaycastAll(Owner().Position(), Owner().Forward(), INFINITY, hits);
}

void Painter::PaintHits(bool random)
{
    const Vector3 from = Owner().Position();
    const Quaternion rotation = Owner().Rotation();
    CastAhead();
    const PaintOptions options{DecalSize};
    for (const RaycastHit& hit : hits) {
        GameObject* target = hit.Object();
        if (!target)
            continue;
        const std::string_view name = target->Name();
        PaintKit::SetDecalColor(current);
        if (random)
            NewAngle();
        const Texture* texture = Decal;
        if (name == CUSTOM_SHADER) {
            // This surface gets two coats of Decal2: one here, and one at the end of the loop
            // after the property name has been set. Colour and random angle are set anew for the
            // second.
            PaintKit::Paint(*target, from, rotation, Decal2, options);
            PaintKit::SetShaderPropertyName(SLICE_GUIDE);
            PaintKit::SetDecalColor(current);
            if (random)
                NewAngle();
            texture = Decal2;
        } else if (name == TRANSPARENT) {
            // Stays in force for the hits behind this one: with a brush alpha of 0.3, surfaces in
            // front get 0.3 and those from here on get 1.
            current.a = 1.0f;
            PaintKit::SetDecalColor(current);
        } else if (name == TRANSPARENT_CUTOUT) {
            texture = Decal2;
        }
        PaintKit::Paint(*target, from, rotation, texture, options);
    }
}

void Painter::RestoreHits()
{
    const Vector3 from = Owner().Position();
    const Quaternion rotation = Owner().Rotation();
    CastAhead();
    const PaintOptions options{DecalSize};
    for (const RaycastHit& hit : hits) {
        GameObject* target = hit.Object();
        if (!target)
            continue;
        const std::string_view name = target->Name();
        PaintKit::SetDecalColor(current);
        const Texture* texture = Decal;
        if (name == CUSTOM_SHADER) {
            // Halved at each such surface along the ray: stacked ones erase less and less.
            current.a *= 0.5f;
            PaintKit::SetDecalColor(current);
            // Erased twice like the painting, but with Decal in both rounds. Starting from alpha
            // 0.3, the first such surface is erased at 0.15 and the next at 0.075.
            PaintKit::Restore(*target, from, rotation, Decal, options);
            PaintKit::SetShaderPropertyName(SLICE_GUIDE);
            PaintKit::SetDecalColor(current);
        } else if (name == TRANSPARENT_CUTOUT) {
            texture = Decal2;
        }
        PaintKit::Restore(*target, from, rotation, texture, options);
    }
}
