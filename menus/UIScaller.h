#pragma once
// The painter's decal picker: a vertical strip of decal pictures that the mouse wheel
// scrolls. The picture at the strip's reading position becomes the current decal, and
// three mouse-button icons swell while their button is held. The painter reads the
// class-wide `current`, `selected` and `DecalSize` every frame.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Image;
class Texture;
class UiRect;
struct TypeInfo;

class UIScaller : public Component
{
public:
    Handle<UiRect> LeftClick;           // icon of the left mouse button
    Handle<UiRect> RightClick;          // icon of the right mouse button
    Handle<UiRect> ScrollClick;         // icon of the middle mouse button
    Handle<UiRect> Container;           // the scrolling strip holding the pictures
    Handle<UiRect> TestButton;          // set in the scene; nothing uses it
    std::vector<Handle<Image>> images;  // the pictures under Container, in child order
    int lastSelected = 0;               // the slot whose size was last copied into DecalSize
    float height = 0.0f;                // canvas units of one picture slot
    float minY = 0.0f;                  // the strip's resting vertical position; 0 until the first frame

    static inline Texture* current = nullptr;  // the selected decal picture
    static inline int selected = 0;            // slot counted from the reading position
    static inline float DecalSize = 2.0f;      // paint size of the selected decal

    // Back to the values of a fresh start (tests).
    static void ResetClassState();

protected:
    void OnAlive() override;
    void Update(float dt) override;

private:
    void Swell(UiRect* icon, bool held, float dt);
    float SizeOf(const Image& picture) const;

    const TypeInfo* decalProperties = nullptr;  // the size tag's type, known by name
    const Image* shownImage = nullptr;          // the picture `current` was read from
    std::string shownPicture;
};
