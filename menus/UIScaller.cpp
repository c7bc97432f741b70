/*
 * Each frame, scales the mouse-button icons, moves the strip by the wheel and works out from the
 * strip's position which picture is selected. The result goes into class-wide values, so two live
 * pickers would overwrite each other. Update depends on OnAlive having found the size tag's type
 * and, where the data gave none, the picture list. A missing strip or picture logs one warning and
 * ends the frame's work early.
 */
#include "menus/UIScaller.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Serialization.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"

namespace
{
constexpr float HELD_SCALE = 1.5f;
constexpr float HELD_RATE = 10.0f;  // per second, towards the held scale
constexpr float REST_RATE = 5.0f;   // per second, back to 1
}  // namespace

void UIScaller::ResetClassState()
{
    current = nullptr;
    selected = 0;
    DecalSize = 2.0f;
}

void UIScaller::OnAlive()
{
    decalProperties = TypeRegistry::Find("DecalProperties");
    if (Container && images.empty()) {
        // Left out in the scene: the pictures are the strip's children, in order.
        for (GameObject* child : Container->Owner().Children())
            if (Image* image = child->GetComponent<Image>())
                images.push_back(image);
    }
}

void UIScaller::Swell(UiRect* icon, bool held, float dt)
{
    if (!icon)
        return;
    GameObject& o = icon->Owner();
    const Vector3 target = held ? Vector3::One() * HELD_SCALE : Vector3::One();
    // Moves a fraction of the remaining gap each frame, so the change slows as it nears the
    // target. Held for 0.02 s, the fraction is 0.2 and a scale of 1 becomes 1.1.
    o.SetLocalScale(Vector3::Lerp(o.LocalScale(), target, (held ? HELD_RATE : REST_RATE) * dt));
}

float UIScaller::SizeOf(const Image& picture) const
{
    const Component* tag = decalProperties ? picture.Owner().GetComponentOfType(*decalProperties) : nullptr;
    if (!tag) {
        Log::WarningOnce(&picture, "UIScaller: decal picture '%s' has no DecalProperties; size 2 used",
                         picture.Owner().Name().c_str());
        return 2.0f;
    }
    const Json size = FieldValue(*tag, "size");
    return size.is_number() ? size.get<float>() : 2.0f;
}

void UIScaller::Update(float dt)
{
    UiRect* strip = Container.Get();
    if (!strip || images.empty()) {
        Log::WarningOnce(this, "UIScaller on '%s': no Container or no decal pictures; the picker does nothing",
                         Owner().Name().c_str());
        return;
    }
    const Image* last = images.back().Get();
    if (!last || !last->Rect()) {
        Log::WarningOnce(this, "UIScaller on '%s': the last decal picture is gone; the picker does nothing",
                         Owner().Name().c_str());
        return;
    }
    height = last->Rect()->Size().y;
    Vector2 at = strip->AnchoredPosition();
    // Taken from the strip's position before any scrolling, as it is the upper limit of the scroll
    // and the zero point of the slot count.
    if (minY == 0.0f)
        minY = at.y;

    Swell(LeftClick.Get(), Input::GetMouseButton(0), dt);
    Swell(RightClick.Get(), Input::GetMouseButton(1), dt);
    Swell(ScrollClick.Get(), Input::GetMouseButton(2), dt);

    const float stripHeight = strip->Size().y;
    const float wheel = Input::MouseWheel();
    if (wheel != 0.0f && std::isfinite(wheel)) {
        // Leaves one slot of travel short of the full strip. Ten pictures of height 100 in a strip
        // of 1000 resting at 500 scroll between 500 and -400.
        const float lowest = minY - stripHeight + height;
        float y = at.y - wheel * height;
        y = y < lowest ? lowest : (y > minY ? minY : y);
        at.y = y;
        strip->SetAnchoredPosition(at);
    }
    if (!(height > 0.0f)) {
        Log::WarningOnce(this, "UIScaller on '%s': the decal pictures have no height; nothing is selected",
                         Owner().Name().c_str());
        return;
    }
    // The cast drops the fraction, so the added 0.1 keeps a quotient just under a whole number
    // from falling to the slot before. With the strip of 1000 resting at 500, position 500 gives
    // slot 0 and -400 gives slot 9.
    selected = static_cast<int>((stripHeight - at.y - minY) / height + 0.1f);

    const int count = static_cast<int>(images.size());
    if (selected < 0 || selected >= count)
        return;
    // Slots count from the end of the list: of ten pictures, slot 0 is index 9 and slot 9 is index
    // 0.
    const Image* picture = images[static_cast<size_t>(count - selected - 1)].Get();
    if (!picture) {
        current = nullptr;
        return;
    }
    // The name is looked up again only when the picture shown changes.
    if (picture != shownImage || picture->picture != shownPicture) {
        shownImage = picture;
        shownPicture = picture->picture;
        current = Textures::Find(picture->picture);
    }
    // The size tag is looked up only when the slot number changes, not every frame.
    if (selected != lastSelected) {
        lastSelected = selected;
        DecalSize = SizeOf(*picture);
    }
}
