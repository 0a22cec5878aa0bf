#include "platform/pasteboard/ClipboardPasteboard.h"

#include <QClipboard>
#include <QMimeData>

namespace {

bool isSelectionProtocolTarget(const QString &format)
{
    static const QStringList targets {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS")};
    return targets.contains(format);
}

} // namespace

ClipboardPasteboard::ClipboardPasteboard(QClipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_clipboard(clipboard)
{
    connect(&m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++m_changeCount;
    });
}

std::unique_ptr<ClipboardContent> ClipboardPasteboard::content() const
{
    return ClipboardContent::system();
}

PasteboardSnapshot ClipboardPasteboard::snapshot() const
{
    PasteboardSnapshot snapshot;
    const QMimeData *data = m_clipboard.mimeData(QClipboard::Clipboard);
    if (!data)
        return snapshot;
    for (const QString &format : data->formats()) {
        // The X selection protocol's own targets come along with another owner's formats;
        // they describe the owner, not the content, and Qt answers them itself.
        if (isSelectionProtocolTarget(format))
            continue;
        // A format whose data the owner does not hand over is left out.
        const QByteArray bytes = data->data(format);
        if (!bytes.isNull())
            snapshot.formats.append({format, bytes});
    }
    return snapshot;
}

void ClipboardPasteboard::restore(const PasteboardSnapshot &snapshot)
{
    if (snapshot.isEmpty()) {
        m_clipboard.clear(QClipboard::Clipboard);
        return;
    }
    auto *data = new QMimeData;
    for (const auto &[format, bytes] : snapshot.formats)
        data->setData(format, bytes);
    m_clipboard.setMimeData(data, QClipboard::Clipboard);
}
