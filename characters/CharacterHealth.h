#pragma once
// The health of every fighting character, the player's included: takes the hits that
// bullets deliver, tells the character's components ("OnHit", "OnKnockOut"), shows the
// floating damage number, and dies once, raising `OnDeath`.

#include "characters/IDamageable.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Object.h"

class CharacterMotor;

class CharacterHealth : public Component, public IDamageable
{
public:
    EventList OnDeath;  // raised once, when the character dies
    bool immortal = false;
    bool isDead = false;
    float startingHealth = 0.0f;  // the full health
    float currentHealth = 0.0f;
    Handle<CharacterMotor> states;

    void SetImmortal(bool value) override { immortal = value; }
    bool Immortal() const override { return immortal; }
    void SetIsDead(bool value) override { isDead = value; }
    bool IsDead() const override { return isDead; }
    void SetStartingHealth(float value) override { startingHealth = value; }
    float StartingHealth() const override { return startingHealth; }
    void SetCurrentHealth(float value) override { currentHealth = value; }
    float CurrentHealth() const override { return currentHealth; }

    // Does nothing: integer damage is not a hit.
    void TakeDamage(int damageAmount) override;
    void TakeDamage(const Hit& hit, bool& killed) override;
    // Ignores both arguments: kills a living character whose health is already gone.
    void TakeDamage(int damageAmount, const Vector3& pos) override;
    void Dead();
    void Heal(int healAmount);
    // Its own answer to "OnHit", so the message always has a receiver.
    void OnHit(const Hit& hit);

protected:
    void OnAlive() override;
    void OnFirstFrame() override;

private:
    void ShowDamageNumber(const Hit& hit);
};
