#pragma once
// Reference-counted engine objects.
//
// Every engine object (node, action, texture, record kept in an array) derives from Object and is
// held by Ref<T>, an intrusive owning handle; a parent owns its children, an action its target's
// lifetime never. Counts are not atomic: objects live on the engine thread only. Weak<T> observes
// without owning and reads null once the object is gone.
//
// Two-phase creation: T::create(args...) is usually `return engine::create<T>(args...)`, which
// allocates a T and calls its `bool init(args...)`; a failed init yields a null Ref.
//
// A handle lends its pointer (`Node* n = ref;`) only while the handle itself stays: a temporary
// one, such as create()'s result, does not convert, since the object would go with it at the end
// of the statement. APIs that keep what they are given (addChild, runAction, scene changes,
// arrays) take Ref<T>, so `parent->addChild(Sprite::create(...))` hands the object over.

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    void retain() const noexcept { ++refs_; }
    void release() const noexcept {
        assert(refs_ > 0);
        if (--refs_ == 0) {
            // Weak observers see it gone before its destructors run, so nothing they call back
            // reaches (or holds again) an object half taken down.
            life_.reset();
            delete this;
        }
    }
    int referenceCount() const noexcept { return refs_; }

    // Token whose weak observers expire when this object is destroyed.
    const std::shared_ptr<const void>& lifeToken() const {
        if (!life_) life_ = std::make_shared<char>(0);
        return life_;
    }

private:
    mutable int refs_ = 0;
    mutable std::shared_ptr<const void> life_;
};

template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Adopts a raw pointer by adding a reference (objects are intrusive, so this is always safe).
    Ref(T* p) noexcept : p_(p) { if (p_) p_->retain(); }
    Ref(const Ref& o) noexcept : p_(o.p_) { if (p_) p_->retain(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : p_(o.get()) { if (p_) p_->retain(); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(o.detach()) {}
    ~Ref() { if (p_) p_->release(); }

    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { assert(p_); return p_; }
    T& operator*() const noexcept { assert(p_); return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    operator T*() const& noexcept { return p_; }
    operator T*() const&& = delete;
    void reset() noexcept { Ref().swap(*this); }
    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }
    // Gives up ownership without releasing; for moves between handle types.
    T* detach() noexcept { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) noexcept { return a.get() == b.get(); }
template <class T>
bool operator==(const Ref<T>& a, std::nullptr_t) noexcept { return a.get() == nullptr; }

template <class T, class U>
Ref<T> refCast(const Ref<U>& r) noexcept { return Ref<T>(dynamic_cast<T*>(r.get())); }

template <class T>
class Weak {
public:
    Weak() = default;
    Weak(T* p) { reset(p); }
    Weak(const Ref<T>& r) { reset(r.get()); }
    void reset(T* p = nullptr) {
        p_ = p;
        token_ = p ? std::weak_ptr<const void>(p->lifeToken()) : std::weak_ptr<const void>();
    }
    // Null once the object has been destroyed.
    T* get() const { return token_.expired() ? nullptr : p_; }
    Ref<T> lock() const { return Ref<T>(get()); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* p_ = nullptr;
    std::weak_ptr<const void> token_;
};

// An interface of an engine object (a table's data source, a delegate) held without owning it:
// null once the object is gone. lock() holds the object for the length of a call.
template <class I>
class WeakInterface {
public:
    struct Held {
        Ref<Object> owner;
        I* p = nullptr;
        I* operator->() const noexcept { return p; }
        explicit operator bool() const noexcept { return p != nullptr; }
    };

    WeakInterface() = default;
    WeakInterface(std::nullptr_t) {}
    template <class T>
        requires(std::is_base_of_v<Object, T> && std::is_convertible_v<T*, I*>)
    WeakInterface(T* p) : p_(p), owner_(p) {}

    I* get() const { return owner_.get() ? p_ : nullptr; }
    // The same object seen through a base of the interface.
    template <class B>
        requires std::is_convertible_v<I*, B*>
    WeakInterface<B> as() const {
        WeakInterface<B> out;
        out.p_ = p_;
        out.owner_ = owner_;
        return out;
    }
    Held lock() const {
        Ref<Object> owner = owner_.lock();
        return owner ? Held{std::move(owner), p_} : Held{};
    }
    explicit operator bool() const { return get() != nullptr; }

private:
    template <class>
    friend class WeakInterface;
    I* p_ = nullptr;
    Weak<Object> owner_;
};

// A handler that calls a member of `target` while the target lives and does nothing once it has
// gone; the target is held for the length of the call. For callbacks kept by something that may
// outlive their target (buttons, actions, timers on other nodes, requests):
//   addButton(x, y, "ok.png", "", "", engine::weakCall(this, &Screen::okCallback));
//   CallFunc::create(engine::weakCall(this, [cell](Screen& s) { s.cellDone(cell); }));
template <class T, class C, class R, class... A>
    requires std::is_base_of_v<C, T>
auto weakCall(T* target, R (C::*fn)(A...)) {
    return [weak = Weak<T>(target), fn](A... args) {
        if (Ref<T> t = weak.lock()) (t.get()->*fn)(std::forward<A>(args)...);
    };
}
// The same with a function of the target (and of the handler's arguments).
template <class T, class F>
    requires(!std::is_member_function_pointer_v<F>)
auto weakCall(T* target, F fn) {
    return [weak = Weak<T>(target), fn = std::move(fn)](auto&&... args) {
        if (Ref<T> t = weak.lock()) fn(*t, std::forward<decltype(args)>(args)...);
    };
}

// Two-phase creation: allocate, then init(args...); a failed init destroys the object.
template <class T, class... Args>
Ref<T> create(Args&&... args) {
    Ref<T> obj(new (std::nothrow) T());
    if (!obj) return nullptr;
    if (!obj->init(std::forward<Args>(args)...)) return nullptr;
    return obj;
}

}  // namespace engine
