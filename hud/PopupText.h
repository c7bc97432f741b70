#pragma once
// One floating text of the popup pool (the "popup" template's root): shows a number
// in a colour, tilted and enlarged at random, plays its pop animation and goes back to
// the pool `length` game seconds after it was shown.

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Animator;
class Text;

class PopupText : public Component
{
public:
    Handle<Text> text;
    Handle<Animator> anim;
    float length = 1.0f;  // game seconds shown
    int startFont = 0;    // the text's authored font size

    void SetText(std::string_view txt, Color col);
    void PopupBackToPool();

    // Idle in the pool's queue; kept by the pool so a text is never queued twice.
    bool queued = false;

protected:
    void OnAlive() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void FindParts();
    bool partsFound = false;
};
