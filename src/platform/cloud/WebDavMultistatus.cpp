/*
 * Reads a PROPFIND answer in one forward pass, turning the DAV response elements that have a
 * usable href into resources. parse hands the reader to readPropStat for each propstat and merges
 * what comes back only if its status was 200. Both move the same reader, so each branch must
 * consume its element to the end before the next is looked for.
 */
#include "platform/cloud/WebDavMultistatus.h"

#include <QLocale>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

const QString dav = QStringLiteral("DAV:");

bool isDav(const QXmlStreamReader &xml, QLatin1StringView name)
{
    // Compared by namespace, not by prefix: servers may write D:, d: or a default namespace.
    return xml.namespaceUri() == dav && xml.name() == name;
}

// One <propstat>: its properties count only when its status line says 200.
struct PropStat {
    std::optional<QString> etag;
    std::optional<QDateTime> lastModified;
    std::optional<qint64> length;
    bool isCollection = false;
    bool ok = false;
};

PropStat readPropStat(QXmlStreamReader &xml)
{
    // The status may come after the properties it applies to, so all are collected and the caller
    // checks ok, which stays false without a status line.
    PropStat stat;
    while (xml.readNextStartElement()) {
        if (isDav(xml, QLatin1StringView("status"))) {
            const QString line = xml.readElementText().simplified();
            // The second word is the code: "HTTP/1.1 404 Not Found" gives 404, so ok is false.
            stat.ok = line.section(QLatin1Char(' '), 1, 1) == QLatin1String("200");
        } else if (isDav(xml, QLatin1StringView("prop"))) {
            while (xml.readNextStartElement()) {
                if (isDav(xml, QLatin1StringView("getetag"))) {
                    stat.etag = xml.readElementText().trimmed();
                } else if (isDav(xml, QLatin1StringView("getlastmodified"))) {
                    stat.lastModified = WebDavMultistatus::parseDate(xml.readElementText());
                } else if (isDav(xml, QLatin1StringView("getcontentlength"))) {
                    bool isNumber = false;
                    const qint64 length = xml.readElementText().trimmed().toLongLong(&isNumber);
                    if (isNumber)
                        stat.length = length;
                } else if (isDav(xml, QLatin1StringView("resourcetype"))) {
                    while (xml.readNextStartElement()) {
                        if (isDav(xml, QLatin1StringView("collection")))
                            stat.isCollection = true;
                        xml.skipCurrentElement();
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return stat;
}

} // namespace

std::optional<WebDavMultistatus> WebDavMultistatus::parse(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || !isDav(xml, QLatin1StringView("multistatus")))
        return std::nullopt;
    WebDavMultistatus result;
    while (xml.readNextStartElement()) {
        if (!isDav(xml, QLatin1StringView("response"))) {
            xml.skipCurrentElement();
            continue;
        }
        Resource resource;
        bool hasHref = false;
        while (xml.readNextStartElement()) {
            if (isDav(xml, QLatin1StringView("href"))) {
                const QUrl href = QUrl::fromEncoded(xml.readElementText().trimmed().toUtf8());
                // A full URL and a bare path end up alike, and /dav/a%20b.json becomes /dav/a
                // b.json.
                resource.path = href.path(QUrl::FullyDecoded);
                hasHref = href.isValid();
            } else if (isDav(xml, QLatin1StringView("propstat"))) {
                const PropStat stat = readPropStat(xml);
                // Properties a server lacks often come as empty elements under 404; merged, they
                // could put an empty ETag over a real one.
                if (stat.ok) {
                    if (stat.etag)
                        resource.etag = stat.etag;
                    if (stat.lastModified)
                        resource.lastModified = stat.lastModified;
                    if (stat.length)
                        resource.length = stat.length;
                    resource.isCollection = resource.isCollection || stat.isCollection;
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        if (hasHref)
            result.resources.append(resource);
    }
    // The loops end quietly on a cut-off document too; without this check a partial listing would
    // pass for a complete one.
    if (xml.hasError())
        return std::nullopt;
    return result;
}

std::optional<QDateTime> WebDavMultistatus::parseDate(const QString &text)
{
    QDateTime date
        = QLocale::c().toDateTime(text.trimmed(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!date.isValid())
        return std::nullopt;
    // The text was parsed as local time; this keeps the clock reading and makes it UTC, so
    // 08:49:37 stays 08:49:37.
    date.setTimeZone(QTimeZone::utc());
    return date;
}
