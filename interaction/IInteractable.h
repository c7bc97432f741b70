#pragma once
// Everything the player can interact with: a title, a description, a picture, and the act.

#include <string>

class Texture;

class IInteractable
{
public:
    virtual ~IInteractable() = default;
    virtual const std::string& InteractTitle() const = 0;
    virtual void SetInteractTitle(std::string value) = 0;
    virtual const std::string& InteractInfo() const = 0;
    virtual void SetInteractInfo(std::string value) = 0;
    virtual Texture* InteractImage() const = 0;
    virtual void SetInteractImage(Texture* value) = 0;
    virtual void Interact() = 0;
};
