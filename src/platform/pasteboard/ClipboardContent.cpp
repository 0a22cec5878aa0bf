/*
 * Chooses how clipboard or drop data is read. Data from another application goes to the bounded X
 * reader when the platform is xcb and a connection opens; everything else is read through Qt's
 * QMimeData, which is also the fallback.
 */
#include "platform/pasteboard/ClipboardContent.h"

#include "platform/pasteboard/XcbClipboardContent.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Another application's data on the X server, read within bounds; none off X11.
std::unique_ptr<ClipboardContent> bounded(const QByteArray &selection)
{
    // Qt may run on another platform, such as Wayland, while DISPLAY is set, so the platform's
    // name decides and not the variable.
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    return XcbClipboardContent::open(qgetenv("DISPLAY"), selection);
}

} // namespace

std::unique_ptr<ClipboardContent> ClipboardContent::system(QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool selection = mode == QClipboard::Selection;
    const bool own = selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    // This process's own data is taken straight from Qt, with no round trip through the X server
    // to itself.
    if (!own) {
        if (std::unique_ptr<ClipboardContent> content = bounded(selection ? "PRIMARY" : "CLIPBOARD"))
            return content;
    }
    return std::make_unique<MimeClipboardContent>(clipboard->mimeData(mode), own);
}

std::unique_ptr<ClipboardContent> ClipboardContent::dropped(const QMimeData *data, bool fromThisApplication)
{
    if (!fromThisApplication) {
        if (std::unique_ptr<ClipboardContent> content = bounded("XdndSelection"))
            return content;
    }
    return std::make_unique<MimeClipboardContent>(data, fromThisApplication);
}

// The data is borrowed, not copied or owned: it must outlive this object. Null is allowed and
// reads as offering nothing.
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
    // Compared after Qt has fetched the data, so the bound limits what is returned, not what is
    // transferred. With a bound of 10, 10 bytes pass and 11 count as too large.
    if (bytes.size() > bound)
        return {std::nullopt, true};
    return {std::move(bytes), false};
}
