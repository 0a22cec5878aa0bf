#pragma once

#include "platform/update/UpdateError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <variant>

// The newest version as the signed update feed announces it. The feed is one file: a line
// with the base64 Ed25519 signature of everything after that line, then a JSON object:
//   {"version": "1.2.0", "build": 12, "url": "https://.../Lumivane-1.2.0.AppImage",
//    "size": 48213, "sha256": "<64 hex digits>", "signature": "<base64 Ed25519 of the file>",
//    "minimumSystemVersion": "2.31", "releaseNotes": "..."}
// The last two are optional; the minimum system is the C library version the file needs.
struct UpdateFeed {
    // Nothing larger is read: a feed is a few hundred bytes.
    static constexpr qint64 maximumSize = 1024 * 1024;

    QString version;
    qint64 build = 0;
    QUrl url;
    qint64 size = 0;
    QByteArray sha256;
    QByteArray signature;
    QString minimumSystemVersion;
    QString releaseNotes;

    // Checks the feed's signature with `publicKey` first; nothing unsigned is parsed.
    // Relative download addresses are resolved against `feedURL`.
    static std::variant<UpdateFeed, UpdateError> read(
        const QByteArray &body, const QByteArray &publicKey, const QUrl &feedURL);

    // HTTPS, or plain HTTP to this computer's own loopback address.
    static bool isAllowedAddress(const QUrl &url);
    // Whether a system with C library `systemVersion` can run this version.
    bool runsOn(const QString &systemVersion) const;
};
