#pragma once

#include "platform/update/UpdateError.h"
#include "platform/update/UpdateFeed.h"

#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// One download of an update file into a hidden temporary file beside the application,
// checked against the feed's size, SHA-256 and Ed25519 signature. The file is removed
// again unless the download succeeded and takeFile() took it over.
class UpdateDownload final : public QObject {
    Q_OBJECT
public:
    // How long a download may stall before it counts as failed.
    static constexpr int transferTimeout = 60000;

    UpdateDownload(QNetworkAccessManager &network, UpdateFeed feed, QByteArray publicKey,
        const QString &besideFile, QObject *parent = nullptr);
    ~UpdateDownload() override;

    // The temporary files of downloads next to `besideFile` ("<dir>/.<name>.update-XXXXXX").
    static QString fileNamePattern(const QString &besideFile);
    // Size, SHA-256 and signature of a file on disk against the feed.
    static std::optional<UpdateError> verify(
        const QString &path, const UpdateFeed &feed, const QByteArray &publicKey);

    // A GET that always goes to the network, gives up after `timeout` ms of stall, and holds
    // at most readBufferSize bytes that were not read yet: a server that sends more than it
    // should waits on the socket while the reader decides, instead of filling memory.
    static QNetworkReply *get(QNetworkAccessManager &network, const QUrl &url, int timeout);
    static constexpr qint64 readBufferSize = 64 * 1024;

    void start();
    // Stops the download and removes the file; no signal follows.
    void cancel();
    // The verified file, now the caller's to keep or remove.
    QString takeFile();

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    void succeeded();
    void failed(UpdateError error);

private:
    void readChunk();
    void replyFinished();
    void fail(UpdateError error);
    std::optional<UpdateError> finishFile();
    bool hasBadStatus() const;

    QNetworkAccessManager &m_network;
    UpdateFeed m_feed;
    QByteArray m_publicKey;
    QString m_besideFile;
    std::unique_ptr<QTemporaryFile> m_file;
    QPointer<QNetworkReply> m_reply;
    QCryptographicHash m_hash {QCryptographicHash::Sha256};
    qint64 m_received = 0;
    std::optional<UpdateError> m_error;
};
