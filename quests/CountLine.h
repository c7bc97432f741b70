#pragma once
// The progress lines of the objective kinds, written into a reused string without
// allocating once it has grown to fit.

#include <string>

namespace QuestSystem
{
// `name`, then with `showCount` " <size=30><color=red>current/target</color></size>".
void WriteCountLine(std::string& out, const std::string& name, bool showCount, int current, int target);
// `name`, " ", then elapsed and required time as mm:ss (whole seconds, at least two digits each).
void WriteTimeLine(std::string& out, const std::string& name, float elapsed, float required);
}  // namespace QuestSystem
