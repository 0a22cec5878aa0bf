#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The parts of a WebDAV PROPFIND answer (207 Multi-Status) that sync reads: for each
// resource its path, its ETag, when it last changed, its size and whether it is a folder.
// Only properties reported with status 200 count.
struct WebDavMultistatus {
    struct Resource {
        QString path; // decoded, as the server wrote it in the href
        std::optional<QString> etag;
        std::optional<QDateTime> lastModified;
        std::optional<qint64> length;
        bool isCollection = false;
    };

    QList<Resource> resources;
    // The server's clock when it answered (its Date header), when it gave one.
    std::optional<QDateTime> date;

    // nullopt when the bytes are not a well-formed multistatus document.
    static std::optional<WebDavMultistatus> parse(const QByteArray &xml);
    // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), as Date, Last-Modified and
    // getlastmodified give it.
    static std::optional<QDateTime> parseDate(const QString &text);
};
