#include "weapons/Sniper.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace
{
// Long enough for the view to start narrowing before the model disappears.
constexpr float SCOPE_HIDE_DELAY = 0.05f;
}  // namespace

void Sniper::Update(float)
{
    Tick();
    if (!hasScope)
        return;
    // One routine per scoped frame, as each must hide the model 0.05 s after its own start.
    if (aiming && !interacting)
        StartRoutine(OnScoped(true));
    else
        OnUnscoped(false);
}

Routine Sniper::OnScoped(bool z)
{
    co_await Wait::Seconds(SCOPE_HIDE_DELAY);
    ShowRenderers(!z);
}

void Sniper::OnUnscoped(bool z)
{
    ShowRenderers(!z);
}

void Sniper::ShowRenderers(bool visible)
{
    for (const Handle<Renderer>& r : renderers)
        if (Renderer* renderer = r.Get())
            renderer->SetEnabled(visible);
}
