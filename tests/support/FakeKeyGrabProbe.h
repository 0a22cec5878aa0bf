#pragma once

#include "platform/keyboard/KeyGrabProbe.h"

#include <QList>

// Another program holds the combinations in `taken`.
class FakeKeyGrabProbe : public KeyGrabProbe {
public:
    bool isGrabbedElsewhere(QKeyCombination combination) override { return taken.contains(combination); }

    QList<QKeyCombination> taken;
};
