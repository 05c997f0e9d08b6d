#pragma once
// An HDF5 identifier that closes itself, with the close function of its kind.

#include <hdf5.h>

#include <utility>

namespace kinovo::results {

class H5Handle {
public:
    using Close = herr_t (*)(hid_t);

    H5Handle() = default;
    H5Handle(hid_t id, Close close) : id(id), close(close) {}
    ~H5Handle() { Reset(); }
    H5Handle(H5Handle&& other) noexcept : id(std::exchange(other.id, H5I_INVALID_HID)), close(other.close) {}
    H5Handle& operator=(H5Handle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            id = std::exchange(other.id, H5I_INVALID_HID);
            close = other.close;
        }
        return *this;
    }
    H5Handle(const H5Handle&) = delete;
    H5Handle& operator=(const H5Handle&) = delete;

    hid_t Get() const { return id; }
    // Gives the identifier up without closing it.
    hid_t Release() { return std::exchange(id, H5I_INVALID_HID); }
    bool Valid() const { return id >= 0; }
    void Reset()
    {
        if (id >= 0 && close != nullptr) {
            close(id);
        }
        id = H5I_INVALID_HID;
    }

private:
    hid_t id = H5I_INVALID_HID;
    Close close = nullptr;
};

} // namespace kinovo::results
