#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Ed25519 signatures (libsodium) over the update feed and the update file.
class UpdateSignature final {
public:
    static constexpr qsizetype publicKeySize = 32;
    static constexpr qsizetype signatureSize = 64;

    // The raw key of its base64 text; nullopt unless it decodes to exactly 32 bytes.
    static std::optional<QByteArray> publicKey(const QString &base64);
    // The raw signature of its base64 text; nullopt unless it decodes to exactly 64 bytes.
    static std::optional<QByteArray> signature(const QString &base64);

    static bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);
    // The whole file is the message; it is mapped rather than read, so large files cost
    // no memory of their own.
    static bool verifyFile(const QString &path, const QByteArray &signature, const QByteArray &publicKey);

private:
    static std::optional<QByteArray> strictBase64(const QString &text, qsizetype size);
};
