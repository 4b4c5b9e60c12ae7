// Multicast callbacks: an ordered list of handlers called one after the other.
//
//   Event<BaseItemScript*> OnItemDestroy;
//   OnItemDestroy.Subscribe(this, &SceneManager::OnEnemyItemDestroy);   // appends
//   OnItemDestroy.Unsubscribe(this, &SceneManager::OnEnemyItemDestroy); // removes one, by identity
//   OnItemDestroy.Invoke(item);                                         // over a snapshot
//
// A handler bound to a component is skipped once that component has been freed.
// Invoke walks the list as it stood when the call began: handlers added or removed
// meanwhile take effect from the next call. Lambdas subscribe with a returned id.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "host/object.h"

template <class... Args>
class Event {
public:
    using SubscriptionId = uint64_t;

    // Appends `method` of `target`. The same pair may be subscribed several times.
    template <class T>
    void Subscribe(T* target, void (T::*method)(Args...)) {
        auto h = std::make_shared<Handler>();
        h->fn = [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); };
        h->key = KeyOf(target, method);
        if constexpr (std::is_base_of_v<Object, T>) h->alive = Ref<Object>(target);
        _handlers.push_back(std::move(h));
    }
    // Removes the last subscription of `method` of `target`; nothing when there is none.
    template <class T>
    void Unsubscribe(T* target, void (T::*method)(Args...)) {
        Key key = KeyOf(target, method);
        for (auto it = _handlers.rbegin(); it != _handlers.rend(); ++it) {
            if ((*it)->key == key) {
                _handlers.erase(std::next(it).base());
                return;
            }
        }
    }
    SubscriptionId Subscribe(std::function<void(Args...)> fn) {
        auto h = std::make_shared<Handler>();
        h->fn = std::move(fn);
        SubscriptionId id = h->key.id = _nextId++;
        _handlers.push_back(std::move(h));
        return id;
    }
    void Unsubscribe(SubscriptionId id) {
        std::erase_if(_handlers, [&](const auto& h) { return h->key.target == nullptr && h->key.id == id; });
    }

    void Invoke(Args... args) const {
        if (_handlers.empty()) return;
        auto snapshot = _handlers;
        for (const auto& h : snapshot) {
            if (h->key.target && h->alive.Id() && !h->alive) continue;
            h->fn(args...);
        }
    }
    size_t Count() const { return _handlers.size(); }
    bool Empty() const { return _handlers.empty(); }
    void Clear() { _handlers.clear(); }

private:
    struct Key {
        const void* target = nullptr;
        std::array<unsigned char, 16> method{};
        uint64_t id = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Handler {
        std::function<void(Args...)> fn;
        Key key;
        Ref<Object> alive;
    };
    template <class T, class M>
    static Key KeyOf(T* target, M method) {
        static_assert(sizeof(M) <= 16, "member function pointer too large");
        Key key;
        key.target = target;
        std::memcpy(key.method.data(), &method, sizeof(M));
        // A component born at a freed one's address must not match the old subscriptions.
        if constexpr (std::is_base_of_v<Object, T>) {
            ObjectId id = static_cast<const Object*>(target)->Id();
            key.id = (static_cast<uint64_t>(id.index) << 32) | id.generation;
        }
        return key;
    }

    std::vector<std::shared_ptr<Handler>> _handlers;
    uint64_t _nextId = 1;
};
