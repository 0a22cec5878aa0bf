#pragma once

#include <QString>
#include <QUrl>

// Where the notes are kept: a WebDAV folder and the login to it. The password is held only
// in memory; it is read from and written to the keyring, never to a file.
struct CloudAccount {
    QString serverAddress;
    QString userName;
    QString password;

    // The address and user, which is what tells two accounts apart. Holds no secret.
    QString identifier() const;
    bool isComplete() const { return !serverAddress.isEmpty() && !userName.isEmpty(); }
    // The server address as a URL whose path ends in "/", or an invalid URL.
    QUrl baseUrl() const;
    // HTTPS, or plain HTTP to this computer only: elsewhere the password would travel in
    // the clear.
    static bool isSecureAddress(const QUrl &url);

    friend bool operator==(const CloudAccount &, const CloudAccount &) = default;
};
