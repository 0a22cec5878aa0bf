#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>

// What the updater of an AppImage is told about the running build and its program.
struct AppImageUpdaterConfiguration {
    QUrl feedURL;
    // The raw Ed25519 key; anything but 32 bytes refuses every feed.
    QByteArray publicKey;
    QString appImagePath;
    QString currentVersion;
    qint64 currentBuild = 0;
    // The C library version, compared with a feed's minimum system.
    QString systemVersion;
    std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc;
    // Whether the user is looking at the application right now.
    std::function<bool()> hasImmediateFocus = [] { return false; };
    std::function<bool(const QString &program)> relaunch;
    std::function<void()> quit;
};
