#pragma once
// A scene-bound event list: ordered calls bound in scene data to an operation of a
// component by name (with an optional constant argument), plus listeners that code adds.
//
// Data form: [{"target": "objectId", "component": "TypeName", "call": "Operation", "arg": 3}]
// Without "component", the first component on the target with that operation is called;
// "SetActive" with a bool argument switches the target object itself.

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

class EventList
{
public:
    struct Call
    {
        Handle<GameObject> targetObject;
        Handle<Component> target;  // none for the object's own SetActive
        const MethodInfo* method = nullptr;
        std::string operation;  // as written in data, for the dump
        std::string componentType;
        std::any constant;
        bool hasConstant = false;
    };
    using Token = uint64_t;

    // Calls every bound call, then every listener. A call whose target has been
    // destroyed is skipped.
    void Invoke() const { Invoke(MessageArg{}); }
    // `arg` goes to bound operations that take a parameter and have no constant.
    void Invoke(const MessageArg& arg) const;

    // True while some event list's calls are running: a call may destroy
    // the very object whose list is running.
    static bool Invoking();

    Token AddListener(std::function<void()> fn);
    void RemoveListener(Token token);
    // Removes the listeners added by code; the calls bound in data stay.
    void RemoveAllListeners() { listeners.clear(); }

    const std::vector<Call>& Calls() const { return calls; }
    size_t ListenerCount() const { return listeners.size(); }
    void AddCall(Call call) { calls.push_back(std::move(call)); }

private:
    friend struct FieldTraits<EventList>;
    std::vector<Call> calls;
    std::vector<std::pair<Token, std::function<void()>>> listeners;
    Token lastToken = 0;
};

template <>
struct FieldTraits<EventList>
{
    static bool Read(const Json& v, EventList& out, LoadContext& ctx);
    static Json Write(const EventList& value, SaveContext& ctx);
};
