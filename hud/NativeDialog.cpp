/*
 * Holds the contents of a yes/no dialog and decides which web addresses it may carry. SetUrlString
 * stores an address only if IsOpenableUrl accepts it, and init passes the finished request to
 * NativeDialogService. DialogPanel::Yes uses the same check before opening the page.
 */
#include "hud/NativeDialog.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "hud/NativeDialogService.h"

namespace
{
constexpr size_t MAX_URL = 2048;

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    // Only `text` is lowered, so `prefix` must be given in lower case. The cast matters because
    // tolower is undefined for negative char values.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}
}  // namespace

NativeDialog::NativeDialog(std::string_view title, std::string_view message) : title(title), message(message) {}

NativeDialog::NativeDialog(std::string_view title, std::string_view message, std::string_view yes, std::string_view no)
    : title(title), message(message), yesButton(yes), noButton(no)
{}

bool NativeDialog::IsOpenableUrl(std::string_view url)
{
    if (url.size() > MAX_URL)
        return false;
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    const std::string_view after = url.substr(rest);
    if (after.empty() || after.front() == '/' || after.front() == '@' || after.front() == ':')
        return false;  // no host
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) == 0x7f || c == '"' || c == '\'' ||
            c == '\\' || c == '`' || c == '<' || c == '>')
            return false;
    return true;
}

void NativeDialog::SetUrlString(std::string_view url)
{
    // An empty address is accepted without a warning and clears the stored one.
    if (!url.empty() && !IsOpenableUrl(url)) {
        Log::Warning("NativeDialog '%s': refused the address '%.*s': only http and https pages are opened",
                     title.c_str(), int(std::min<size_t>(url.size(), 200)), url.data());
        urlString.clear();
        return;
    }
    urlString = std::string(url);
}

void NativeDialog::init() const
{
    NativeDialogService::Show(*this);
}
