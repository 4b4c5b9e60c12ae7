// Events (multicast callbacks) and the slot-ordered map behind the game's registries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/engine.h"
#include "host/event.h"
#include "host/slot_map.h"

namespace {

using Lines = std::vector<std::string>;

// A listener that is not a scene object.
struct Watcher {
    std::string name;
    // Not owned. Several listeners write to the same list, so it also shows the order in which
    // they were called.
    Lines* log;
    // Both methods take an int, so the same event accepts either and must tell them apart when one
    // is unsubscribed.
    void OnHit(int damage) { log->push_back(name + ".hit " + std::to_string(damage)); }
    void OnHeal(int amount) { log->push_back(name + ".heal " + std::to_string(amount)); }
};

// A listener that is a component, so the event can tell when it has been freed.
class Guard : public Component {
public:
    // AddComponent passes these arguments on, so a guard has its name and list from the start.
    Guard(std::string n, Lines* l) : name(std::move(n)), log(l) {}
    std::string name;
    Lines* log;
    void OnHit(int damage) { log->push_back(name + ".hit " + std::to_string(damage)); }
};

TEST(HostEvent, SubscribeAppendsAndUnsubscribeRemovesTheLastMatch) {
    Lines log;
    Watcher a{"a", &log}, b{"b", &log};
    Event<int> hit;
    hit.Subscribe(&a, &Watcher::OnHit);
    hit.Subscribe(&b, &Watcher::OnHit);
    // The same object and method may be subscribed twice, and are then called twice.
    hit.Subscribe(&a, &Watcher::OnHit);
    hit.Subscribe(&a, &Watcher::OnHeal);
    hit.Invoke(3);
    EXPECT_EQ(log, (Lines{"a.hit 3", "b.hit 3", "a.hit 3", "a.heal 3"}));

    // Had the earlier one gone, the order would be b, a and then the heal; the expected lines show
    // that a still comes first.
    hit.Unsubscribe(&a, &Watcher::OnHit);  // the later of the two
    log.clear();
    hit.Invoke(1);
    EXPECT_EQ(log, (Lines{"a.hit 1", "b.hit 1", "a.heal 1"}));

    // Nothing matches: neither another object with the same method nor a method never subscribed.
    Watcher c{"c", &log};
    // Object and method must both match. Here only the method does, and on the next line only the
    // object.
    hit.Unsubscribe(&c, &Watcher::OnHit);
    hit.Unsubscribe(&b, &Watcher::OnHeal);
    EXPECT_EQ(hit.Count(), 3u);

    hit.Unsubscribe(&a, &Watcher::OnHit);
    hit.Unsubscribe(&a, &Watcher::OnHit);  // none left: nothing happens
    log.clear();
    hit.Invoke(2);
    EXPECT_EQ(log, (Lines{"b.hit 2", "a.heal 2"}));
}

TEST(HostEvent, InvokeWalksTheListAsItStoodWhenTheCallBegan) {
    Lines log;
    Watcher late{"late", &log}, doomed{"doomed", &log};
    Event<int> hit;
    // The first handler adds one and removes one that comes after it.
    hit.Subscribe([&](int) {
        log.push_back("first");
        hit.Subscribe(&late, &Watcher::OnHit);
        hit.Unsubscribe(&doomed, &Watcher::OnHit);
    });
    hit.Subscribe(&doomed, &Watcher::OnHit);
    hit.Invoke(1);
    EXPECT_EQ(log, (Lines{"first", "doomed.hit 1"})) << "changes wait for the next call";
    log.clear();
    // The handler subscribes the late watcher once more during this call. That second entry is not
    // heard yet, so its line appears once.
    hit.Invoke(2);
    EXPECT_EQ(log, (Lines{"first", "late.hit 2"}));
}

TEST(HostEvent, NothingSubscribedOrAFreedListenerIsQuietlySkipped) {
    Lines log;
    Event<int> hit;
    Engine engine;
    // Invoking with no listeners does nothing.
    hit.Invoke(5);
    EXPECT_TRUE(hit.Empty());

    SceneObject* obj = SceneObject::Create("Guards");
    auto* gone = obj->AddComponent<Guard>("gone", &log);
    auto* kept = obj->AddComponent<Guard>("kept", &log);
    hit.Subscribe(gone, &Guard::OnHit);
    hit.Subscribe(kept, &Guard::OnHit);
    // Destroy only marks the component; it stays in memory until the engine's next tick, so
    // calling it here is still valid.
    Destroy(gone);
    hit.Invoke(1);
    EXPECT_EQ(log, (Lines{"gone.hit 1", "kept.hit 1"}))
        << "a destroyed listener still hears it until it is freed";

    // The tick frees the marked component. From now on the event must notice that its listener is
    // gone before calling it.
    engine.Tick(1.0 / 60, 1.0 / 60);
    log.clear();
    hit.Invoke(2);
    EXPECT_EQ(log, (Lines{"kept.hit 2"}));
    // The entry of a freed listener stays in the list, so Count is not the number of listeners
    // that can still answer.
    EXPECT_EQ(hit.Count(), 2u) << "skipped, not removed";
}

TEST(HostEvent, LambdaSubscriptionsAreRemovedByTheirId) {
    Lines log;
    Watcher w{"w", &log};
    Event<int> hit;
    // Lambdas cannot be compared with each other, so the returned id is the only way to remove one
    // later. It has to be kept.
    auto first = hit.Subscribe([&](int n) { log.push_back("first " + std::to_string(n)); });
    hit.Subscribe(&w, &Watcher::OnHit);
    auto second = hit.Subscribe([&](int n) { log.push_back("second " + std::to_string(n)); });
    EXPECT_NE(first, second);

    hit.Unsubscribe(first);
    // The repeated call must not fall on a neighbour: the watcher and the second lambda both still
    // answer.
    hit.Unsubscribe(first);  // gone already
    hit.Invoke(4);
    EXPECT_EQ(log, (Lines{"w.hit 4", "second 4"}));

    hit.Unsubscribe(second);
    log.clear();
    hit.Invoke(5);
    EXPECT_EQ(log, (Lines{"w.hit 5"})) << "an id never removes a member subscription";
    hit.Clear();
    EXPECT_TRUE(hit.Empty());
}

// --- SlotMap ------------------------------------------------------------------------

template <class Map>
std::vector<std::pair<int, std::string>> Entries(const Map& map) {
    // Copies the entries in the order the map gives them, so a comparison checks the slots as well
    // as the contents.
    std::vector<std::pair<int, std::string>> out;
    for (const auto& [k, v] : map) out.emplace_back(k, v);
    return out;
}

using Entry = std::pair<int, std::string>;

TEST(HostSlotMap, IteratesInSlotOrderAndRefillsTheMostRecentlyFreedSlot) {
    SlotMap<int, std::string> map;
    for (int k : {1, 2, 3, 4}) EXPECT_TRUE(map.Insert(k, "v" + std::to_string(k)));
    // Slot 1 is freed first and slot 3 second, counting from 0. The order of these two lines
    // decides where the next keys go.
    EXPECT_TRUE(map.Erase(2));
    EXPECT_TRUE(map.Erase(4));
    EXPECT_EQ(Entries(map), (std::vector<Entry>{{1, "v1"}, {3, "v3"}}));

    EXPECT_TRUE(map.Insert(5, "v5"));  // into 4's slot, freed last
    EXPECT_TRUE(map.Insert(6, "v6"));  // into 2's slot
    // Iteration follows the slots and not the age of the entries: 6 sits in slot 1, ahead of the
    // older 3, and 5 sits in slot 3.
    EXPECT_EQ(Entries(map), (std::vector<Entry>{{1, "v1"}, {6, "v6"}, {3, "v3"}, {5, "v5"}}));
    EXPECT_TRUE(map.Insert(7, "v7"));  // no free slot: at the end
    EXPECT_EQ(Entries(map).back(), (Entry{7, "v7"}));
    EXPECT_EQ(map.Size(), 5u);
}

TEST(HostSlotMap, KeysAreUniqueAndLookupsFollowTheEdits) {
    SlotMap<int, std::string> map;
    EXPECT_TRUE(map.Insert(10, "ten"));
    EXPECT_TRUE(map.Insert(20, "twenty"));
    // Insert leaves an existing entry as it is, while Set below replaces the value or adds the key
    // if it is new.
    EXPECT_FALSE(map.Insert(10, "again")) << "a duplicate key is refused";
    EXPECT_EQ(*map.Find(10), "ten") << "and changes nothing";
    EXPECT_EQ(map.Size(), 2u);

    map.Set(10, "TEN");  // in place: keeps its slot
    map.Set(30, "thirty");
    EXPECT_EQ(Entries(map), (std::vector<Entry>{{10, "TEN"}, {20, "twenty"}, {30, "thirty"}}));

    EXPECT_FALSE(map.Erase(99));
    EXPECT_TRUE(map.Erase(20));
    // The key is gone after the first call, so the second reports that nothing was removed.
    EXPECT_FALSE(map.Erase(20));
    EXPECT_FALSE(map.Contains(20));
    EXPECT_EQ(map.Find(20), nullptr);
    EXPECT_TRUE(map.Contains(30));
    // The const view checks that lookups and iteration also work on a map that may not be changed.
    const auto& constMap = map;
    ASSERT_NE(constMap.Find(30), nullptr);
    EXPECT_EQ(*constMap.Find(30), "thirty");

    *map.Find(30) = "changed";
    EXPECT_EQ(Entries(constMap), (std::vector<Entry>{{10, "TEN"}, {30, "changed"}}));

    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.begin(), map.end());
    // A cleared map can be used again, and a key it held before is no duplicate.
    EXPECT_TRUE(map.Insert(20, "fresh"));
    EXPECT_EQ(Entries(map), (std::vector<Entry>{{20, "fresh"}}));
}

}  // namespace
