#include "windows/forms/Classes.h"

#include <algorithm>

namespace forms {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
    while (!owned_.empty()) {
        TComponent* child = owned_.back();
        owned_.pop_back();
        child->owner_ = nullptr;
        delete child;
    }
    if (owner_) {
        auto& siblings = owner_->owned_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

Exception::Exception(std::wstring message)
    : std::runtime_error("forms::Exception"), message_(std::move(message)) {}

std::wstring IntToStr(int value) {
    // By hand: the C library's formatting would add a printf engine to the program.
    wchar_t digits[12];
    wchar_t* p = digits + 12;
    long long v = value;
    const bool negative = v < 0;
    if (negative) v = -v;
    do {
        *--p = static_cast<wchar_t>(L'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) *--p = L'-';
    return std::wstring(p, digits + 12);
}

}  // namespace forms
