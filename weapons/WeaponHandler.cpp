#include "weapons/WeaponHandler.h"

WeaponHandler* WeaponHandler::Instance() { return nullptr; }
void WeaponHandler::Tick() {}
void WeaponHandler::EquipeWeapon(const std::string&) {}
void WeaponHandler::DropWeapon() {}
Weapon* WeaponHandler::GetWeapon(const std::string&) const { return nullptr; }
void WeaponHandler::ResetWeapon() {}
void WeaponHandler::ChangeSkin() {}
void WeaponHandler::OnFirstFrame() {}
void WeaponHandler::OnDestroyed() {}
