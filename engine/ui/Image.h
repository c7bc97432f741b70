#pragma once
// A picture or a flat colour rectangle; can show only part of itself (a bar's fill).

#include <string>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Graphic.h"

enum class ImageFill
{
    None = 0,
    Horizontal = 1,  // from the left edge
    Vertical = 2,    // from the bottom edge
};

template <>
struct FieldTraits<ImageFill>
{
    static bool Read(const Json& v, ImageFill& out, LoadContext& ctx);
    static Json Write(const ImageFill& value, SaveContext& ctx);
};

class Image : public Graphic
{
public:
    std::string picture;  // file name under assets/textures/ (PNG), empty: flat colour
    ImageFill fillMethod = ImageFill::None;
    float fillAmount = 1.0f;  // 0..1 of the rectangle shown when filled

    void SetPicture(std::string_view name);
    void SetFillAmount(float amount);
};
