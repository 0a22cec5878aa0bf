/*
 * Streams a build into a hidden temporary file beside the AppImage and hashes it on the way. When
 * the reply ends, the length, SHA-256 and signature must all match the feed before succeeded is
 * emitted; otherwise failed is. After success takeFile hands the file to the caller, and without
 * that call it is deleted with this object. The byte count and hash are never reset, so one object
 * serves one transfer.
 */
#include "platform/update/UpdateDownload.h"

#include "platform/update/UpdateSignature.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>

UpdateDownload::UpdateDownload(QNetworkAccessManager &network, UpdateFeed feed, QByteArray publicKey,
    const QString &besideFile, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_feed(std::move(feed))
    , m_publicKey(std::move(publicKey))
    , m_besideFile(besideFile)
{ }

UpdateDownload::~UpdateDownload()
{
    cancel();
}

QString UpdateDownload::fileNamePattern(const QString &besideFile)
{
    const QFileInfo info(besideFile);
    // The same directory keeps the later rename within one file system. QTemporaryFile replaces
    // the XXXXXX: /opt/App.AppImage gives /opt/.App.AppImage.update-XXXXXX.
    return info.dir().filePath(QStringLiteral(".%1.update-XXXXXX").arg(info.fileName()));
}

std::optional<UpdateError> UpdateDownload::verify(
    const QString &path, const UpdateFeed &feed, const QByteArray &publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return UpdateError::installFailed;
    // The cheap size tests come first; hashing and the signature each need the file's content.
    if (file.size() < feed.size)
        return UpdateError::downloadIncomplete;
    if (file.size() > feed.size)
        return UpdateError::downloadTooLarge;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || hash.result() != feed.sha256)
        return UpdateError::checksumMismatch;
    if (!UpdateSignature::verifyFile(path, feed.signature, publicKey))
        return UpdateError::fileSignatureInvalid;
    return std::nullopt;
}

QNetworkReply *UpdateDownload::get(QNetworkAccessManager &network, const QUrl &url, int timeout)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeout);
    // A cached answer could hide a newer feed, so the network is asked each time.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = network.get(request);
    // Limits what the reply holds in memory: it stops reading from the network until the data is
    // taken.
    reply->setReadBufferSize(readBufferSize);
    return reply;
}

void UpdateDownload::start()
{
    m_file = std::make_unique<QTemporaryFile>(fileNamePattern(m_besideFile));
    if (!m_file->open()) {
        m_file.reset();
        // Reported from the event loop, as every other outcome is.
        QMetaObject::invokeMethod(
            this, [this] { fail(UpdateError::cannotWriteBesideApplication); }, Qt::QueuedConnection);
        return;
    }
    m_reply = get(m_network, m_feed.url, transferTimeout);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownload::readChunk);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDownload::replyFinished);
}

void UpdateDownload::cancel()
{
    if (m_reply) {
        // abort() emits finished(), which would otherwise enter replyFinished for a cancelled
        // transfer.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // Destroying the temporary file also deletes it from disk, unless takeFile has turned that
    // off.
    m_file.reset();
}

QString UpdateDownload::takeFile()
{
    if (!m_file || m_error)
        return QString();
    // From here the caller owns the file and has to remove or install it.
    m_file->setAutoRemove(false);
    const QString path = m_file->fileName();
    m_file.reset();
    return path;
}

bool UpdateDownload::hasBadStatus() const
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status is not counted as bad; replyFinished then judges by the reply's error.
    return status.isValid() && status.toInt() != 200;
}

void UpdateDownload::readChunk()
{
    // The body of an error page must not reach the file; replyFinished reports the status.
    if (m_error || hasBadStatus())
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // Tested before writing, so the file never grows beyond the size the feed promised.
    if (m_received > m_feed.size) {
        fail(UpdateError::downloadTooLarge);
        return;
    }
    if (m_file->write(chunk) != chunk.size()) {
        fail(UpdateError::cannotWriteBesideApplication);
        return;
    }
    m_hash.addData(chunk);
    Q_EMIT progress(m_received, m_feed.size);
}

void UpdateDownload::replyFinished()
{
    if (m_error)
        return;
    if (hasBadStatus()) {
        fail(UpdateError::downloadFailed);
        return;
    }
    // Takes bytes that arrived without a readyRead. This may fail by itself, and the test after it
    // prevents a second failed signal.
    readChunk();
    if (m_error)
        return;
    // Of 1000 bytes, 700 received means incomplete and none means failed. Too many were already
    // refused in readChunk.
    if (m_reply->error() != QNetworkReply::NoError || m_received < m_feed.size) {
        fail(m_received > 0 ? UpdateError::downloadIncomplete : UpdateError::downloadFailed);
        return;
    }
    if (const auto problem = finishFile()) {
        fail(*problem);
        return;
    }
    m_reply->deleteLater();
    Q_EMIT succeeded();
}

std::optional<UpdateError> UpdateDownload::finishFile()
{
    if (m_hash.result() != m_feed.sha256)
        return UpdateError::checksumMismatch;
    // The signature check opens the file by name, so buffered bytes must be written out first.
    if (!m_file->flush())
        return UpdateError::cannotWriteBesideApplication;
    m_file->close();
    if (!UpdateSignature::verifyFile(m_file->fileName(), m_feed.signature, m_publicKey))
        return UpdateError::fileSignatureInvalid;
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // QTemporaryFile creates files for the owner alone; this makes it 755, readable and executable
    // for everyone.
    if (!m_file->setPermissions(executable))
        return UpdateError::cannotWriteBesideApplication;
    return std::nullopt;
}

void UpdateDownload::fail(UpdateError error)
{
    // Set before cancelling, so that the other methods and takeFile treat the transfer as over
    // when the signal goes out.
    m_error = error;
    cancel();
    Q_EMIT failed(error);
}
