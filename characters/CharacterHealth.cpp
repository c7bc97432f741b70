/*
 * Takes a hit along a fixed path: turn away the dead and non-finite damage, subtract, send the hit
 * message, show the number, and at zero or below send the knock-out message and die. The number
 * comes from a pooled popup, and the damage counts even when none is available. Deaths go through
 * Dead, which invokes OnDeath once while isDead stays set.
 */
#include "characters/CharacterHealth.h"

#include <charconv>
#include <cmath>

#include "characters/CharacterMessages.h"
#include "characters/CharacterMotor.h"
#include "characters/Hit.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "hud/PopupText.h"
#include "hud/PopupTextPool.h"

namespace
{
// Largest whole damage a hit removes: beyond it the float has no integer to truncate to.
constexpr double MAX_WHOLE_DAMAGE = 2.0e9;
}  // namespace

void CharacterHealth::OnAlive()
{
    states = GetComponent<CharacterMotor>();
}

void CharacterHealth::OnFirstFrame()
{
    currentHealth = startingHealth;
}

void CharacterHealth::TakeDamage(int) {}

// `killed` is set to true on death but never cleared, so the caller must start it at false. The
// knock-out message goes out before this method calls Dead.
void CharacterHealth::TakeDamage(const Hit& hit, bool& killed)
{
    if (isDead)
        return;
    if (!std::isfinite(hit.damage)) {
        Log::Warning("CharacterHealth on '%s': a hit with damage %f is ignored", Owner().Name().c_str(),
                     double(hit.damage));
        return;
    }
    // Whole points only: 12.7 removes 12, and anything below 1 removes nothing.
    const double whole = std::trunc(std::fmax(-MAX_WHOLE_DAMAGE, std::fmin(MAX_WHOLE_DAMAGE, double(hit.damage))));
    // The limit of 2.0e9 lies under the int maximum of 2147483647, so the cast is defined.
    currentHealth -= static_cast<float>(static_cast<int>(whole));
    Owner().SendMessage(MSG_ON_HIT, hit);
    ShowDamageNumber(hit);
    if (currentHealth <= 0.0f) {
        Owner().SendMessage(MSG_ON_KNOCK_OUT, hit);
        killed = true;
        Dead();
    }
}

// Ignores both arguments and removes no health; it only completes a death when health is already
// at zero or below.
void CharacterHealth::TakeDamage(int, const Vector3&)
{
    if (!isDead && currentHealth <= 0.0f)
        Dead();
}

void CharacterHealth::Dead()
{
    // Also reachable from scene bindings: a character that is already dead stays dead once.
    if (isDead)
        return;
    // Set before the event, so a listener that calls Dead again returns at once.
    isDead = true;
    OnDeath.Invoke();
}

void CharacterHealth::Heal(int healAmount)
{
    // Capped at the starting value: with a start of 100, 95 plus 10 gives 100.
    currentHealth += static_cast<float>(healAmount);
    if (currentHealth > startingHealth)
        currentHealth = startingHealth;
}

void CharacterHealth::OnHit(const Hit&) {}

void CharacterHealth::ShowDamageNumber(const Hit& hit)
{
    PopupTextPool* pool = PopupTextPool::Instance();
    if (!pool) {
        Log::WarningOnce(this, "CharacterHealth on '%s': the scene has no PopupTextPool; damage numbers are not shown",
                         Owner().Name().c_str());
        return;
    }
    PopupText* popup = pool->Get(hit.hitPos);
    if (!popup)
        return;
    GameObject& o = popup->Owner();
    o.SetActive(true);
    if (const Camera* cam = Camera::Main()) {
        Vector3 screen = cam->WorldToScreenPoint(hit.hitPos);
        screen.z = 0.0f;
        o.SetPosition(screen);
    } else {
        Log::WarningOnce(this, "CharacterHealth on '%s': no main camera; damage numbers stay where they were made",
                         Owner().Name().c_str());
    }
    // "-" and the shortest text that reads back as the same float: 12.7 shows "-12.7", 20 "-20".
    char buffer[32];
    buffer[0] = '-';
    const std::to_chars_result written = std::to_chars(buffer + 1, buffer + sizeof buffer, hit.damage);
    // If the conversion fails, only the minus sign is shown.
    const size_t length = written.ec == std::errc() ? size_t(written.ptr - buffer) : 1;
    popup->SetText(std::string_view(buffer, length), hit.col);
}
