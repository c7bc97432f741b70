#pragma once
// Who gives a quest, which quest it is and which one follows it in a chain.

namespace QuestSystem
{
class IQuestIdentifier
{
public:
    virtual int QuestID() const = 0;
    virtual int SourceID() const = 0;
    virtual int ChainQuestID() const = 0;

protected:
    ~IQuestIdentifier() = default;
};

struct QuestIdenifier : IQuestIdentifier
{
    int sourceID = 0;
    int questID = 0;
    int chainQuestID = 0;

    int QuestID() const override { return questID; }
    int SourceID() const override { return sourceID; }
    int ChainQuestID() const override { return chainQuestID; }
};
}  // namespace QuestSystem
