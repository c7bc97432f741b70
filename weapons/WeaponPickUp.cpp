#include "weapons/WeaponPickUp.h"

void WeaponPickUp::PickUpObject() {}
void WeaponPickUp::PickUpObject(WeaponHandler*) {}
void WeaponPickUp::EnableCollider() {}
void WeaponPickUp::OnFirstFrame() {}
void WeaponPickUp::OnTriggerEnter(Collider&) {}
