#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The parts of a WebDAV PROPFIND answer (207 Multi-Status) that sync reads: for each
// resource its path, its ETag and whether it is a folder. Only properties reported with
// status 200 count.
struct WebDavMultistatus {
    struct Resource {
        QString path; // decoded, as the server wrote it in the href
        std::optional<QString> etag;
        bool isCollection = false;
    };

    QList<Resource> resources;

    // nullopt when the bytes are not a well-formed multistatus document.
    static std::optional<WebDavMultistatus> parse(const QByteArray &xml);
};
