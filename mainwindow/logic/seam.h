// A seam: a step that another concern of the window provides (a hook, a step of the shut-down, a
// callback), bound where the window is built. A seam carries its name, so that the wiring test can
// list what is bound and a fault names itself.
//
// Calling a seam that nobody bound is a wiring fault and fails loudly: its name goes to standard
// error and, in test runs (OSTREL_RT_CHECKS set in the environment, or a sanitizer build), the
// process aborts. The program itself goes on after the message: the call does nothing and returns
// a value-initialised result, so that the music never stops for it.
#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace seams {
// Tells of the call of an unbound seam; aborts in test runs.
void unbound(const char* name);
// Whether this is a test run, in which an unbound seam aborts.
bool testRun();
}  // namespace seams

template <class Signature>
class Seam;

template <class R, class... Args>
class Seam<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    explicit Seam(const char* name) : name_(name) {}
    // A seam bound from the start to its ordinary implementation (the system clock, ...).
    Seam(const char* name, Function f) : name_(name), f_(std::move(f)) {}

    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, Seam>)
    Seam& operator=(F&& f)
    {
        f_ = std::forward<F>(f);
        return *this;
    }

    bool bound() const { return bool(f_); }
    explicit operator bool() const { return bound(); }
    const char* name() const { return name_; }
    // what is bound (to wrap it in a test)
    const Function& function() const { return f_; }

    R operator()(Args... args) const
    {
        if (!f_) {
            seams::unbound(name_);
            if constexpr (!std::is_void_v<R>) return R{};
            else return;
        }
        return f_(std::forward<Args>(args)...);
    }

private:
    const char* name_;
    Function f_;
};
