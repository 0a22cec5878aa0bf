#pragma once

#include "platform/pasteboard/Pasteboard.h"

// A clipboard in memory that counts its changes as the system's does.
class FakePasteboard final : public Pasteboard {
public:
    int changeCount() const override { return m_changeCount; }

    std::optional<QString> string() const override
    {
        for (const auto &[format, bytes] : m_content.formats) {
            if (format == u"text/plain")
                return QString::fromUtf8(bytes);
        }
        return std::nullopt;
    }

    PasteboardSnapshot snapshot() const override { return m_content; }

    void restore(const PasteboardSnapshot &snapshot) override { set(snapshot); }

    // What another application copying would do.
    void set(const PasteboardSnapshot &content)
    {
        m_content = content;
        ++m_changeCount;
    }
    void setText(const QString &text) { set({{{QStringLiteral("text/plain"), text.toUtf8()}}}); }

private:
    PasteboardSnapshot m_content;
    int m_changeCount = 0;
};
