#pragma once
// Reads the JSON that `streetpaint-save dump` prints back into the save's records, for
// `streetpaint-save write`. Whatever does not fit the records is refused: a missing or
// unknown member, a value of the wrong type or out of its type's range, a null, a record
// of another class, an array of another length, a wallet key given twice. The dictionary's
// bookkeeping members ("Version", "HashSize", "Comparer") are checked for type only: the
// writer works them out from the pairs.

#include <string>
#include <string_view>

#include "core/GameData.h"

// False with a one-line reason that names the field, as a path such as
// "GameData.gunsData[2].clip"; `out` is then left as it was.
bool GameDataFromJson(std::string_view text, GameData& out, std::string& error);
