#pragma once
// A quest's texts and its completed / failed flags, authored on each quest in the scene.

#include <string>

namespace QuestSystem
{
class IQuestInformation
{
public:
    virtual const std::string& Name() const = 0;
    virtual const std::string& Summary() const = 0;
    virtual const std::string& Hint() const = 0;
    virtual const std::string& Dialogue() const = 0;
    virtual bool QuestCompleted() const = 0;
    virtual bool QuestFailed() const = 0;

protected:
    ~IQuestInformation() = default;
};

struct QuestInformation : IQuestInformation
{
    std::string name;
    std::string summary;
    std::string hint;
    std::string dialogue;
    bool questCompleted = false;  // every objective done; the runner stops
    bool questFailed = false;     // failed through the quest's OjectiveFailed; the runner stops

    const std::string& Name() const override { return name; }
    const std::string& Summary() const override { return summary; }
    const std::string& Hint() const override { return hint; }
    const std::string& Dialogue() const override { return dialogue; }
    bool QuestCompleted() const override { return questCompleted; }
    bool QuestFailed() const override { return questFailed; }
    void SetQuestCompleted(bool value) { questCompleted = value; }
    void SetQuestFailed(bool value) { questFailed = value; }
};
}  // namespace QuestSystem
