#pragma once

#include <QList>
#include <QString>

// What identifies a display across launches: the maker, model and serial number from its
// EDID, where it has them, and the name of the output it is plugged into.
struct DisplayIdentity {
    QString manufacturer;
    QString model;
    QString serialNumber;
    QString outputName;

    friend bool operator==(const DisplayIdentity &, const DisplayIdentity &) = default;
};

// The stable identifier of `display` among the `present` ones (which include it): a UUID
// (upper case, 36 characters) derived from its EDID identity, and from its output too when
// another present display has the same identity (two monitors of one model without serial
// numbers); the output name for a display without EDID; "display-<n>" with its position among
// the present ones when it has neither.
QString screenIdentifier(const DisplayIdentity &display, const QList<DisplayIdentity> &present);
