#pragma once

#include "platform/login/LoginItem.h"

// A login item held in memory; registering or unregistering fails with `failure` while set.
class FakeLoginItem : public LoginItem {
public:
    bool isEnabled() const override { return enabled; }
    std::optional<LoginItemError> registerItem() override { return change(true); }
    std::optional<LoginItemError> unregisterItem() override { return change(false); }

    bool enabled = false;
    std::optional<LoginItemError> failure;
    int changes = 0;

private:
    std::optional<LoginItemError> change(bool value)
    {
        ++changes;
        if (failure)
            return failure;
        enabled = value;
        return std::nullopt;
    }
};
