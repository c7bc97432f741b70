/*
 * Checks the order in which an event calls its subscribers, both methods bound to an object and
 * plain functions, and that subscribers can leave by object or by token, even from inside a call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Events.h"

namespace
{
struct Listener
{
    std::vector<std::string>* log = nullptr;
    std::string name;
    Event<int>* event = nullptr;
    bool leaveOnCall = false;

    void OnEvent(int value)
    {
        log->push_back(name + std::to_string(value));
        if (leaveOnCall)
            event->Unsubscribe<&Listener::OnEvent>(this);
    }
};
}  // namespace

TEST(ClassWideEvents, RaiseInOrderAndSurviveUnsubscribeDuringRaise)
{
    Event<int> event;
    std::vector<std::string> log;
    Listener a{&log, "a", &event, true}, b{&log, "b", &event, false};
    event.Subscribe<&Listener::OnEvent>(&a);
    event.Subscribe<&Listener::OnEvent>(&b);
    const auto token = event.Subscribe([&log](int v) { log.push_back("fn" + std::to_string(v)); });
    // The second subscription also moves b behind the lambda, which is why the raise gives a1,
    // fn1, b1 and not a1, b1, fn1.
    event.Subscribe<&Listener::OnEvent>(&b);  // subscribing twice keeps one entry

    event.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "fn1", "b1"}));
    log.clear();
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"fn2", "b2"})) << "a left during the first raise";
    // The lambda is removed by its token, having no object and method to name it by.
    event.Unsubscribe(token);
    event.Unsubscribe<&Listener::OnEvent>(&b);
    EXPECT_EQ(event.Count(), 0);
    log.clear();
    event.Raise(3);
    EXPECT_TRUE(log.empty());
}
