#pragma once

#include "platform/pasteboard/ClipboardContent.h"
#include "platform/x11/XcbScreen.h"

#include <QList>
#include <functional>

// A selection of the X server (CLIPBOARD, PRIMARY or a drop's) read on a connection of its own, so that a
// read stops where Qt's would fetch everything: data announced larger than the bound (a property's size, or
// the lower bound an incremental transfer starts with) is refused before any of it is sent, and an
// incremental transfer is given up as soon as it passes the bound. An owner that does not answer
// within a few seconds offers nothing.
class XcbClipboardContent final : public ClipboardContent {
public:
    // None when no X server answers on the display.
    static std::unique_ptr<XcbClipboardContent> open(
        const QByteArray &displayName, const QByteArray &selection);
    ~XcbClipboardContent() override;

    bool hasFormat(const QString &format) override;
    Read read(const QString &format, qsizetype bound) override;
    bool isOwnCopy() const override { return false; }
    bool readsOnAnyThread() const override { return true; }

private:
    XcbClipboardContent(const XcbScreen &screen, const QByteArray &selection);

    xcb_atom_t atom(const QByteArray &name, bool create) const;
    // The target under which the owner offers the format; XCB_ATOM_NONE for none.
    xcb_atom_t target(const QString &format);
    Read convert(xcb_atom_t target, qsizetype bound);
    Read readIncrementally(xcb_window_t window, qsizetype bound);
    using Event = std::unique_ptr<xcb_generic_event_t, void (*)(void *)>;
    Event waitFor(const std::function<bool(const xcb_generic_event_t &)> &wanted);

    XcbScreen m_screen;
    xcb_atom_t m_selection;
    xcb_atom_t m_property;
    xcb_atom_t m_incremental;
    std::optional<QList<xcb_atom_t>> m_targets;
};
