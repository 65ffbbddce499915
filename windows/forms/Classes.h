#pragma once
// The base of every component, notify events, and the exceptions the layer
// raises.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace forms {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Binds a method of `self` taking the sender as a notify event.
template <class T>
TNotifyEvent Bind(T* self, void (T::*method)(TObject*)) {
    return [self, method](TObject* sender) { (self->*method)(sender); };
}

// A component owns the components created with it as their owner and
// destroys them, last created first, when it is destroyed.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    int Tag = 0;

private:
    TComponent* owner_;
    std::vector<TComponent*> owned_;
};

// The exception class of the layer: its message is what the error box shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(std::wstring message);
    const std::wstring& Message() const { return message_; }

private:
    std::wstring message_;
};

// The system ran out of timers, device contexts and the like.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// UTF-8 text, as the core writes it, as the system's wide text, and back.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& text);

}  // namespace forms
