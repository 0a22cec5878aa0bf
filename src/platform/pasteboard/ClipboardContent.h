#pragma once

#include "foundation/BackgroundTask.h"

#include <QByteArray>
#include <QClipboard>
#include <QString>
#include <functional>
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

    // The system clipboard, or the X primary selection that a middle click pastes, as it is now.
    static std::unique_ptr<ClipboardContent> system(QClipboard::Mode mode = QClipboard::Clipboard);
    // The data of a drop being handled, read from the application it comes from while the drop
    // lasts; from this application, its own copy.
    static std::unique_ptr<ClipboardContent> dropped(const QMimeData *data, bool fromThisApplication);

    // Hands `done` what `read` makes of content, read on a thread of its own where the content
    // reads on any thread, else at once; `done` runs on the calling thread, unless `receiver` is
    // gone by then.
    template <typename Result>
    static void fetch(std::unique_ptr<ClipboardContent> content,
        std::function<Result(ClipboardContent &)> read, std::function<void(Result)> done, QObject *receiver)
    {
        if (!content->readsOnAnyThread()) {
            done(read(*content));
            return;
        }
        BackgroundTask<Result>::start([content = std::shared_ptr<ClipboardContent>(std::move(content)),
                                          read] { return read(*content); },
            std::move(done), receiver);
    }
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
