#include "engine/ui/UiRect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Serialization.h"
#include "engine/ui/Canvas.h"

bool FieldTraits<UiAnchoredPosition>::Read(const Json& v, UiAnchoredPosition& out, LoadContext& ctx)
{
    if (!FieldTraits<Vector2>::Read(v, out.value, ctx))
        return false;
    UiAnchoredPosition* slot = &out;
    // The object's parents and its "position" are known once the whole tree is built.
    ctx.Defer([slot] {
        if (slot->rect)
            slot->rect->MarkLoaded();
    });
    return true;
}

Json FieldTraits<UiAnchoredPosition>::Write(const UiAnchoredPosition& value, SaveContext& ctx)
{
    return FieldTraits<Vector2>::Write(value.rect ? value.rect->AnchoredPosition() : value.value, ctx);
}

void UiRect::MarkLoaded()
{
    lastLocal = Owner().LocalPosition();
    lastParent = Owner().Parent();
    synced = true;
    const Vector2 ref = AnchorReference();
    Vector3 p = lastLocal;
    p.x = ref.x + anchoredPosition.value.x;
    p.y = ref.y + anchoredPosition.value.y;
    Owner().SetLocalPosition(p);
    lastLocal = p;
}

UiRect* UiRect::ParentRect() const
{
    GameObject* parent = Owner().Parent();
    return parent ? parent->GetComponent<UiRect>() : nullptr;
}

Vector2 UiRect::Size() const
{
    if (const Canvas* c = canvas.Get())
        return c->Size();
    const UiRect* parent = ParentRect();
    const Vector2 span = anchorMax - anchorMin;
    const Vector2 parentSize = parent ? parent->Size() : Vector2{};
    return {span.x * parentSize.x + sizeDelta.x, span.y * parentSize.y + sizeDelta.y};
}

void UiRect::SetSize(Vector2 size)
{
    const Vector2 current = Size();
    sizeDelta += size - current;
}

UiRectArea UiRect::LocalArea() const
{
    const Vector2 s = Size();
    const Vector2 lo{-pivot.x * s.x, -pivot.y * s.y};
    return {lo, lo + s};
}

Vector2 UiRect::AnchorReference() const
{
    const UiRect* parent = ParentRect();
    if (!parent || canvas.Get())
        return {};
    const UiRectArea area = parent->LocalArea();
    const Vector2 s = area.Size();
    const float x0 = area.min.x + anchorMin.x * s.x, x1 = area.min.x + anchorMax.x * s.x;
    const float y0 = area.min.y + anchorMin.y * s.y, y1 = area.min.y + anchorMax.y * s.y;
    return {x0 + (x1 - x0) * pivot.x, y0 + (y1 - y0) * pivot.y};
}

void UiRect::Sync()
{
    GameObject& o = Owner();
    if (canvas.Get())
        return;  // the canvas places itself over the screen
    const Vector2 ref = AnchorReference();
    Vector3 p = o.LocalPosition();
    // First time: an object still at its parent's origin takes its anchored position
    // (scene data or the default); one placed elsewhere keeps its place.
    const bool moved = synced ? (o.Parent() != lastParent.Get() || p.x != lastLocal.x || p.y != lastLocal.y)
                              : (p.x != 0.0f || p.y != 0.0f);
    if (moved)
        anchoredPosition.value = {p.x - ref.x, p.y - ref.y};
    p.x = ref.x + anchoredPosition.value.x;
    p.y = ref.y + anchoredPosition.value.y;
    o.SetLocalPosition(p);
    lastLocal = p;
    lastParent = o.Parent();
    synced = true;
}

Vector2 UiRect::AnchoredPosition()
{
    Sync();
    return anchoredPosition.value;
}

void UiRect::SetAnchoredPosition(Vector2 p)
{
    Sync();
    anchoredPosition.value = p;
    const Vector2 ref = AnchorReference();
    Vector3 local = Owner().LocalPosition();
    local.x = ref.x + p.x;
    local.y = ref.y + p.y;
    Owner().SetLocalPosition(local);
    lastLocal = local;
}

void UiRect::SetAnchoredY(float y)
{
    Vector2 p = AnchoredPosition();
    p.y = y;
    SetAnchoredPosition(p);
}

void UiRect::ScreenCorners(Vector2 out[4]) const
{
    const UiRectArea a = LocalArea();
    const Matrix4 m = Owner().LocalToWorld();
    const Vector3 c[4] = {{a.min.x, a.min.y, 0}, {a.min.x, a.max.y, 0}, {a.max.x, a.max.y, 0}, {a.max.x, a.min.y, 0}};
    for (int i = 0; i < 4; ++i) {
        const Vector3 w = m.MultiplyPoint(c[i]);
        out[i] = {w.x, w.y};
    }
}

Vector2 UiRect::ScreenToLocal(Vector2 pixels) const
{
    const Vector3 local = Owner().LocalToWorld().Inverse().MultiplyPoint({pixels.x, pixels.y, 0.0f});
    return {local.x, local.y};
}

bool UiRect::ContainsScreenPoint(Vector2 pixels) const
{
    return LocalArea().Contains(ScreenToLocal(pixels));
}
