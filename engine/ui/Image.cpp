/*
 * Reads and writes the fill method as JSON and sets an image's picture and fill amount, marking
 * the UI changed just when the stored value differs.
 */
#include "engine/ui/Image.h"

#include "engine/core/JsonFile.h"
#include "engine/core/Serialization.h"
#include "engine/ui/UiSystem.h"

namespace
{
const char* const FILLS[] = {"None", "Horizontal", "Vertical"};
}

bool FieldTraits<ImageFill>::Read(const Json& v, ImageFill& out, LoadContext& ctx)
{
    // The name and its index are both accepted, so "Vertical" and 2 read the same; on anything
    // else out keeps its value.
    for (int i = 0; i < 3; ++i)
        if ((v.is_string() && v.get<std::string>() == FILLS[i]) || (v.is_number_integer() && v.get<int>() == i)) {
            out = static_cast<ImageFill>(i);
            return true;
        }
    ctx.Problem(LogLevel::Warning, "fill method is \"None\", \"Horizontal\" or \"Vertical\", got %s",
                JsonFile::Preview(v).c_str());
    return false;
}

Json FieldTraits<ImageFill>::Write(const ImageFill& value, SaveContext&)
{
    const int i = static_cast<int>(value);
    // A value outside the enum is written as "None", which Read() accepts.
    return i >= 0 && i < 3 ? FILLS[i] : FILLS[0];
}

void Image::SetPicture(std::string_view name)
{
    if (picture == name)
        return;
    picture = name;
    UiSystem::MarkChanged(*this);
}

void Image::SetFillAmount(float amount)
{
    const float clamped = Mathf::Clamp01(amount);
    if (clamped == fillAmount)
        return;
    fillAmount = clamped;
    UiSystem::MarkChanged(*this);
}
