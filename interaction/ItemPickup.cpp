#include "interaction/ItemPickup.h"

void ItemPickup::Interact() {}
void ItemPickup::PlayEffect() {}
void ItemPickup::OnFirstFrame() {}
void ItemPickup::OnTriggerEnter(Collider&) {}
