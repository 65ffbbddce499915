/*
 * Keeps the ownership tree of components, in which deleting an owner deletes what it owns, and
 * converts text between UTF-8 and UTF-16.
 */
#include "windows/forms/Classes.h"

#include <windows.h>

#include <algorithm>

namespace forms {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
    while (!owned_.empty()) {
        // Last made goes first: children A, B, C are deleted as C, B, A.
        TComponent* child = owned_.back();
        owned_.pop_back();
        // With its owner cleared, the child's destructor skips the search through this list.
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

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call only measures, the second fills: the two bytes of "é" give one wide
    // character. Empty text has returned above, because the system function rejects a length of 0.
    std::wstring text(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), static_cast<int>(text.size()));
    return text;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    std::string utf8(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}

}  // namespace forms
