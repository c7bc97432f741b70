#include "core/GameManager.h"

GameManager* GameManager::Instance()
{
    return nullptr;
}
void GameManager::GetAllCharacters() {}
void GameManager::CharacterActive() {}
void GameManager::OnAlive() {}
void GameManager::OnDestroyed() {}
