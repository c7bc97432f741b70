#include "weapons/PlayerFire.h"

void PlayerFire::ShootProjectile(Color) {}
void PlayerFire::Reload() {}
void PlayerFire::OnHit(const Hit&) {}
void PlayerFire::CreateDecyPlayerCharacter() {}
void PlayerFire::OnFirstFrame() {}
void PlayerFire::Update(float) {}
