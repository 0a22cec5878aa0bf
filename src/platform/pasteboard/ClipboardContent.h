#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QMimeData;

// What the clipboard holds, read a format at a time and never much past a bound: another
// application may offer any amount. "text/plain" reads as UTF-8. One thread at a time, the main
// thread unless it reads on any thread.
class ClipboardContent {
public:
    struct Read {
        // None when the format is not offered, cannot be read, or is too large.
        std::optional<QByteArray> data;
        // More than the bound: known from the size the owner announces where it announces one,
        // else from reading just past the bound.
        bool tooLarge = false;
    };

    virtual ~ClipboardContent() = default;

    virtual bool hasFormat(const QString &format) = 0;
    virtual Read read(const QString &format, qsizetype bound) = 0;
    // This application's own copy: text it already holds, pasted whole whatever its length.
    virtual bool isOwnCopy() const = 0;
    // Shares nothing with the main thread, so that another may wait for the owner and read.
    virtual bool readsOnAnyThread() const = 0;

    // The system clipboard as it is now.
    static std::unique_ptr<ClipboardContent> system();
};

// Data that Qt reads whole: a drop's, this application's own copy, or the clipboard of a
// platform without a bounded reader. No data holds no format.
class MimeClipboardContent final : public ClipboardContent {
public:
    explicit MimeClipboardContent(const QMimeData *data, bool ownCopy = false);

    bool hasFormat(const QString &format) override;
    Read read(const QString &format, qsizetype bound) override;
    bool isOwnCopy() const override { return m_ownCopy; }
    bool readsOnAnyThread() const override { return false; }

private:
    const QMimeData *m_data;
    const bool m_ownCopy;
};
