/*
 * Turns the raw bytes of a feed into an UpdateFeed, or into the UpdateError for the stage that
 * refused it. Reading runs in a fixed order: key length, signature line, signature over the rest,
 * JSON, field values. The first failure ends it, so a returned feed has passed them all. Whether
 * its address may be used and whether a system can run it are separate questions, answered by
 * isAllowedAddress() and runsOn().
 */
#include "platform/update/UpdateFeed.h"

#include "foundation/LoopbackHost.h"
#include "foundation/StrictJson.h"
#include "platform/update/UpdateSignature.h"

#include <QVersionNumber>

namespace {

std::optional<QByteArray> sha256FromHex(const QString &hex)
{
    // fromHex() skips characters that are not hex digits, so they are ruled out beforehand; 64
    // digits then give exactly 32 bytes.
    static const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    if (hex.size() != 64 || !std::all_of(hex.begin(), hex.end(), [](QChar c) { return digits.contains(c); }))
        return std::nullopt;
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace

std::variant<UpdateFeed, UpdateError> UpdateFeed::read(
    const QByteArray &body, const QByteArray &publicKey, const QUrl &feedURL)
{
    if (publicKey.size() != UpdateSignature::publicKeySize)
        return UpdateError::signingKeyInvalid;
    const qsizetype lineEnd = body.indexOf('\n');
    if (lineEnd < 0)
        return UpdateError::feedSignatureInvalid;
    const auto feedSignature = UpdateSignature::signature(QString::fromLatin1(body.left(lineEnd)));
    // The signature covers these exact bytes, a trailing newline included, so they go to verify()
    // untouched. A carriage return at the end of the first line does no harm, as signature() trims
    // its text.
    const QByteArray payload = body.mid(lineEnd + 1);
    if (!feedSignature || !UpdateSignature::verify(payload, *feedSignature, publicKey))
        return UpdateError::feedSignatureInvalid;

    const auto parsed = parseJson(payload);
    if (!parsed || !parsed->isObject())
        return UpdateError::feedMalformed;
    const QJsonObject object = parsed->toObject();
    StrictJson json;
    const auto version = json.string(object, QLatin1StringView("version"));
    const auto build = json.integer(object, QLatin1StringView("build"));
    const auto url = json.string(object, QLatin1StringView("url"));
    const auto size = json.integer(object, QLatin1StringView("size"));
    const auto sha256 = json.string(object, QLatin1StringView("sha256"));
    const auto signature = json.string(object, QLatin1StringView("signature"));
    const auto minimumSystem = json.string(object, QLatin1StringView("minimumSystemVersion"));
    const auto notes = json.string(object, QLatin1StringView("releaseNotes"));
    // minimumSystem and notes may be absent: they are not tested for presence here and become
    // empty strings below.
    if (json.failed() || !version || version->isEmpty() || !build || *build < 1 || !url || !size || *size < 1
        || !sha256 || !signature)
        return UpdateError::feedMalformed;

    UpdateFeed feed;
    feed.version = *version;
    feed.build = *build;
    // A url of "app.bin" in a feed at /updates/feed becomes /updates/app.bin; an absolute url
    // keeps its own host and path.
    feed.url = feedURL.resolved(QUrl(*url, QUrl::StrictMode));
    feed.size = *size;
    const auto digest = sha256FromHex(*sha256);
    const auto fileSignature = UpdateSignature::signature(*signature);
    if (!feed.url.isValid() || !digest || !fileSignature)
        return UpdateError::feedMalformed;
    feed.sha256 = *digest;
    feed.signature = *fileSignature;
    feed.minimumSystemVersion = minimumSystem.value_or(QString());
    feed.releaseNotes = notes.value_or(QString());
    return feed;
}

bool UpdateFeed::isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    return isLoopbackHost(url.host());
}

bool UpdateFeed::runsOn(const QString &systemVersion) const
{
    if (minimumSystemVersion.isEmpty())
        return true;
    // Versions compare by number, segment by segment: a minimum of 2.31 admits 2.35 but refuses
    // 2.9, which a text comparison would rank higher.
    const QVersionNumber minimum = QVersionNumber::fromString(minimumSystemVersion);
    const QVersionNumber system = QVersionNumber::fromString(systemVersion);
    // A system version we cannot read is given the benefit of the doubt; a minimum we
    // cannot read is not.
    if (minimum.isNull())
        return false;
    return system.isNull() || system >= minimum;
}
