// What the HID controller page needs of the first HID driver (hidcontrol1): clearing its name
// list (limpialista), enumerating the devices again (Enumerate) and its name list (lista,
// entries 0..xn; an entry may be empty). HidDriverList adapts the driver itself.
//
// Reading the devices is the slow part of an enumeration: readDevices() does it on any thread
// (the device worker), and the Enumerate() that follows on the UI thread goes over what it read.
#pragma once

#include <algorithm>
#include <iterator>
#include <mutex>
#include <type_traits>
#include <vector>

#include <QString>
#include <QStringList>

#include "controllers/hid/hiddevicecontroller.h"

class ConfigHidDriver {
  public:
    virtual ~ConfigHidDriver() = default;
    // the devices read for the next Enumerate(); safe on any thread
    virtual void readDevices() {}
    virtual void limpialista() = 0;
    virtual void Enumerate() = 0;
    virtual QStringList lista() const = 0;
};

// Any driver with limpialista(), Enumerate(), an indexable `lista` of QString and its last
// entry `xn` (TOstrelHid). A driver that is a HidDeviceController reads its devices in
// readDevices(); another reads them in its Enumerate().
template <class Driver> class HidDriverList : public ConfigHidDriver {
  public:
    explicit HidDriverList(Driver& driver) : d(driver) {}

    void readDevices() override {
        if constexpr (std::is_base_of_v<HidDeviceController, Driver>) {
            std::vector<hid::DeviceInfo> read = d.backend().enumerate();
            const std::lock_guard<std::mutex> l(m_);
            read_ = std::move(read);
            fresh_ = true;
        }
    }
    void limpialista() override { d.limpialista(); }
    // over the devices readDevices() read, else over a reading of its own
    void Enumerate() override {
        if constexpr (std::is_base_of_v<HidDeviceController, Driver>) {
            std::unique_lock<std::mutex> l(m_);
            if (fresh_) {
                const std::vector<hid::DeviceInfo> read = std::move(read_);
                fresh_ = false;
                l.unlock();
                static_cast<HidDeviceController&>(d).Enumerate(read);
                return;
            }
        }
        d.Enumerate();
    }
    QStringList lista() const override {
        QStringList l;
        const int last = std::min<int>(d.xn, int(std::size(d.lista)) - 1);
        for (int i = 0; i <= last; ++i)
            l << d.lista[size_t(i)];
        return l;
    }

  private:
    Driver& d;
    std::mutex m_;
    std::vector<hid::DeviceInfo> read_;
    bool fresh_ = false;
};
