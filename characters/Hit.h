/*
 * Carries the facts of a hit from the one who deals it to the methods that answer it. The three
 * constructors with arguments share the same six trailing values and differ in how much they know
 * about the source.
 */
#pragma once
// One damage event, built by the bullet that struck.

#include "characters/Actor.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

struct Hit
{
    Handle<Actor> attacker;
    Vector3 attackDirection;
    Vector3 hitPos;
    int indurenceDamage = 0;
    float damage = 0.0f;
    float force = 0.0f;
    float slowMoTime = 0.0f;
    Color col;

    Hit() = default;
    Hit(Actor* motor, Vector3 attackDir, Vector3 hitPoint, int indu, float dmg, float frc, float slowMo, Color colo)
        : attacker(motor),
          attackDirection(attackDir),
          hitPos(hitPoint),
          indurenceDamage(indu),
          damage(dmg),
          force(frc),
          slowMoTime(slowMo),
          col(colo)
    {}
    // For a hit without an attacker: the handle stays empty, so readers must test it.
    Hit(Vector3 attackDir, Vector3 hitPoint, int indu, float dmg, float frc, float slowMo, Color colo)
        : attackDirection(attackDir),
          hitPos(hitPoint),
          indurenceDamage(indu),
          damage(dmg),
          force(frc),
          slowMoTime(slowMo),
          col(colo)
    {}
    // Leaves the direction at its default as well.
    Hit(Vector3 hitPoint, int indu, float dmg, float frc, float slowMo, Color colo)
        : hitPos(hitPoint), indurenceDamage(indu), damage(dmg), force(frc), slowMoTime(slowMo), col(colo)
    {}
};
