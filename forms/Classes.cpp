/*
 * Keeps a tree of components: each joins its owner's list when built, and an owner deletes what it
 * still holds, newest first, so owned components must come from new.
 */
#include "Classes.h"

#include <algorithm>

namespace forms {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
    while (!owned_.empty()) {
        TComponent* child = owned_.back();
        owned_.pop_back();
        // Already off the list, so its destructor need not search it.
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

std::wstring IntToStr(int value) { return std::to_wstring(value); }

}  // namespace forms
