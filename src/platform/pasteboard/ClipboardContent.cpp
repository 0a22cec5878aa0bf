#include "platform/pasteboard/ClipboardContent.h"

#include "platform/pasteboard/XcbClipboardContent.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

std::unique_ptr<ClipboardContent> ClipboardContent::system()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool own = clipboard->ownsClipboard();
    if (!own && QGuiApplication::platformName() == u"xcb") {
        if (std::unique_ptr<ClipboardContent> bounded = XcbClipboardContent::open(qgetenv("DISPLAY")))
            return bounded;
    }
    return std::make_unique<MimeClipboardContent>(clipboard->mimeData(), own);
}

MimeClipboardContent::MimeClipboardContent(const QMimeData *data, bool ownCopy)
    : m_data(data)
    , m_ownCopy(ownCopy)
{ }

bool MimeClipboardContent::hasFormat(const QString &format)
{
    return m_data && m_data->hasFormat(format);
}

ClipboardContent::Read MimeClipboardContent::read(const QString &format, qsizetype bound)
{
    if (!hasFormat(format))
        return {};
    QByteArray bytes = m_data->data(format);
    if (bytes.size() > bound)
        return {std::nullopt, true};
    return {std::move(bytes), false};
}
