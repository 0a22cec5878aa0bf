/*
 * Turns a display's EDID fields, output name or list position, in that order of preference, into
 * an identifier, adding the output name to the EDID fields only to tell apart displays that share
 * them.
 */
#include "windows/DisplayIdentity.h"

#include "foundation/UuidText.h"

#include <QUuid>

namespace {

// The namespace of the name-based UUIDs of displays; fixed, so identifiers stay stable.
const QUuid displayNamespace(QStringLiteral("{6A3F1C52-8E0B-4D57-9C1E-2B7D4F0A9E63}"));

bool hasEdidIdentity(const DisplayIdentity &display)
{
    return !display.manufacturer.isEmpty() && !display.model.isEmpty();
}

QString edidIdentity(const DisplayIdentity &display)
{
    return display.manufacturer + u'\n' + display.model + u'\n' + display.serialNumber;
}

} // namespace

QString screenIdentifier(const DisplayIdentity &display, const QList<DisplayIdentity> &present)
{
    if (hasEdidIdentity(display)) {
        const QString identity = edidIdentity(display);
        const auto sameIdentity
            = std::count_if(present.begin(), present.end(), [&](const DisplayIdentity &other) {
                  return hasEdidIdentity(other) && edidIdentity(other) == identity;
              });
        // The display counts itself, so only a count above 1 means a twin. Maker A, model B, no
        // serial number, on DP-1: the name is "A\nB\n" alone and "A\nB\n\nDP-1" beside a twin.
        const QString name = sameIdentity > 1 ? identity + u'\n' + display.outputName : identity;
        return uuidText(QUuid::createUuidV5(displayNamespace, name));
    }
    if (!display.outputName.isEmpty())
        return display.outputName;
    return QStringLiteral("display-%1").arg(present.indexOf(display));
}
