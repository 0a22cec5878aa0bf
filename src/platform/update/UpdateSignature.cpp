/*
 * Decodes base64 keys and signatures to raw bytes and checks Ed25519 signatures over a buffer or a
 * whole file. Decoding enforces the exact length, and both verify functions test lengths again, as
 * they accept any byte array. Their false result covers a wrong signature as well as an unreadable
 * file or a libsodium that failed to start.
 */
#include "platform/update/UpdateSignature.h"

#include <QFile>
#include <sodium.h>

std::optional<QByteArray> UpdateSignature::strictBase64(const QString &text, qsizetype size)
{
    // Surrounding whitespace is forgiven, but any other illegal character aborts the decoding;
    // Qt's default would skip it.
    const auto decoded
        = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QByteArray> UpdateSignature::publicKey(const QString &base64)
{
    return strictBase64(base64, publicKeySize);
}

std::optional<QByteArray> UpdateSignature::signature(const QString &base64)
{
    return strictBase64(base64, signatureSize);
}

bool UpdateSignature::verify(
    const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    // libsodium gets bare pointers and reads 64 and 32 bytes from them, so shorter arrays must
    // stop here. Repeated sodium_init() calls are fine: only a negative result means failure.
    if (signature.size() != signatureSize || publicKey.size() != publicKeySize || sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

bool UpdateSignature::verifyFile(
    const QString &path, const QByteArray &signature, const QByteArray &publicKey)
{
    if (signature.size() != signatureSize || publicKey.size() != publicKeySize || sodium_init() < 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    static const unsigned char empty = 0;
    // An empty file cannot be mapped, so it is checked as a zero-length message at a dummy
    // address; null then means only that mapping failed.
    const unsigned char *bytes = size == 0 ? &empty : file.map(0, size);
    if (!bytes)
        return false;
    const bool valid
        = crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()), bytes,
              static_cast<unsigned long long>(size),
              reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
    if (size > 0)
        file.unmap(const_cast<unsigned char *>(bytes));
    return valid;
}
