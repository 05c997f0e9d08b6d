#pragma once
// A tunable value of the scene or of a view. A write is stored only when there is no
// write hook or the hook accepts it; the hook may also act on its owner (apply GL state,
// move another value) and refuse the store. A read calls the read hook first, if any.

template <typename T, typename Owner>
class SProperty {
public:
    using ReadHook = void (*)(Owner& owner);
    using WriteHook = bool (*)(Owner& owner, T proposed);

    SProperty(Owner& owner, T initial, WriteHook writeHook = nullptr, ReadHook readHook = nullptr)
        : owner(owner), value(initial), writeHook(writeHook), readHook(readHook)
    {
    }
    SProperty(const SProperty&) = delete;
    SProperty& operator=(const SProperty&) = delete;

    T Get() const
    {
        if (readHook != nullptr) {
            readHook(owner);
        }
        return value;
    }

    // Nothing tells the caller whether the value was stored.
    void Set(T proposed)
    {
        if (writeHook == nullptr || writeHook(owner, proposed)) {
            value = proposed;
        }
    }

    // Stores without asking the hook (for the owner's own resets).
    void Store(T newValue) { value = newValue; }

private:
    Owner& owner;
    T value;
    WriteHook writeHook;
    ReadHook readHook;
};
