/*
 * Converts the notification kind between data and the enum: two exact lower-case names or the
 * numbers 0 and 1 are read, and a number is written. Any other value logs a warning, returns false
 * and leaves the output untouched.
 */
#include "hud/SmallNotification.h"

#include "engine/core/Serialization.h"

bool FieldTraits<SmallNotifType>::Read(const Json& v, SmallNotifType& out, LoadContext& ctx)
{
    if (v.is_string()) {
        const std::string& name = v.get_ref<const std::string&>();
        if (name == "normal" || name == "drift") {
            out = name == "drift" ? SmallNotifType::drift : SmallNotifType::normal;
            return true;
        }
    } else if (v.is_number_integer()) {
        // Read wide so that 4294967296 fails the range test instead of being narrowed to 0.
        const auto n = v.get<long long>();
        if (n == 0 || n == 1) {
            out = static_cast<SmallNotifType>(n);
            return true;
        }
    }
    ctx.Problem(LogLevel::Warning, "expected a small notification kind (0 normal, 1 drift), got %s", JsonKindName(v));
    return false;
}

Json FieldTraits<SmallNotifType>::Write(const SmallNotifType& value, SaveContext&)
{
    return static_cast<int>(value);
}
