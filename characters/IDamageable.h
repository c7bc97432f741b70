#pragma once
// What a bullet damages. Found on the hit collider's object with GetComponent<IDamageable>().

struct Hit;
struct Vector3;

class IDamageable
{
public:
    virtual ~IDamageable() = default;

    virtual void SetImmortal(bool value) = 0;
    virtual bool Immortal() const = 0;
    virtual void SetIsDead(bool value) = 0;
    virtual bool IsDead() const = 0;
    virtual void SetStartingHealth(float value) = 0;
    virtual float StartingHealth() const = 0;
    virtual void SetCurrentHealth(float value) = 0;
    virtual float CurrentHealth() const = 0;
    virtual void TakeDamage(int damageAmount) = 0;
    // `killShot` is left alone unless this hit killed, then set true.
    virtual void TakeDamage(const Hit& hit, bool& killShot) = 0;
    virtual void TakeDamage(int damageAmount, const Vector3& pos) = 0;
};
