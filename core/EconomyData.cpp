/*
 * Polls the shared wallet after each update and rewrites the linked texts, so balance changes need
 * no notification.
 */
#include "core/EconomyData.h"

#include <charconv>
#include <string_view>

#include "core/DataHandler.h"
#include "engine/ui/Text.h"

namespace
{
// A key the wallet lacks leaves its text as it was.
void Show(Text* text, const StringIntDictionary& wallet, std::string_view key)
{
    if (!text)
        return;
    const int* value = wallet.Find(key);
    if (!value)
        return;
    char digits[16];
    // to_chars adds no terminator, so its end pointer gives the length.
    const auto end = std::to_chars(digits, digits + sizeof digits, *value).ptr;
    text->SetText(std::string_view(digits, static_cast<size_t>(end - digits)));
}
}  // namespace

void EconomyData::AfterUpdate(float)
{
    DataHandler* handler = DataHandler::Instance();
    if (!handler)
        return;
    const StringIntDictionary& wallet = handler->data.playerData.playerDataDic;
    Show(cashText.Get(), wallet, "balance");
    Show(brickText.Get(), wallet, "brick");
    // A fresh wallet has no "metal" entry, so this text stays untouched until one is added.
    Show(scrapMetal.Get(), wallet, "metal");
}
