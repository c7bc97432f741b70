#pragma once
// Paints decals onto every surface straight ahead of it, through the paint kit, driven by
// the pointer buttons: the primary paints, the secondary paints in random palette colours
// at random angles, the middle one erases. Takes the decal and its size from the decal
// picker (UIScaller) every frame.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"

class Texture;

class Painter : public Component
{
public:
    Texture* Decal = nullptr;      // copied every frame from the picker's selection
    Texture* Decal2 = nullptr;     // for surfaces named "BrindleCustomShader" and "BrindleTransparentCutout"
    float DecalSize = 2.0f;        // copied every frame from the picker
    std::vector<Color> colors;     // palette for the secondary button's random colours
    Color current = Color::White;  // this frame's decal colour

protected:
    void OnAlive() override;
    void Update(float dt) override;

private:
    // Every surface straight ahead into `hits`, nearest first.
    void CastAhead();
    void PaintHits(bool random);
    void RestoreHits();
    void NewAngle();

    std::vector<RaycastHit> hits;  // scratch, kept between frames
};
