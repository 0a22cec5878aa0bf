#pragma once

#include "platform/pasteboard/Pasteboard.h"

// A clipboard in memory that counts its changes as the system's does.
class FakePasteboard final : public Pasteboard {
public:
    int changeCount() const override { return m_changeCount; }

    std::unique_ptr<ClipboardContent> content() const override
    {
        return std::make_unique<SnapshotContent>(m_content);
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
    // The content as another application hands it over: read a format at a time, refused past
    // the bound without handing it over.
    class SnapshotContent final : public ClipboardContent {
    public:
        explicit SnapshotContent(PasteboardSnapshot snapshot)
            : m_snapshot(std::move(snapshot))
        { }

        bool hasFormat(const QString &format) override { return data(format) != nullptr; }
        Read read(const QString &format, qsizetype bound) override
        {
            const QByteArray *bytes = data(format);
            if (!bytes)
                return {};
            return bytes->size() > bound ? Read {std::nullopt, true} : Read {*bytes, false};
        }
        bool isOwnCopy() const override { return false; }
        bool readsOnAnyThread() const override { return false; }

    private:
        const QByteArray *data(const QString &format) const
        {
            for (const auto &[offered, bytes] : m_snapshot.formats) {
                if (offered == format)
                    return &bytes;
            }
            return nullptr;
        }

        const PasteboardSnapshot m_snapshot;
    };

    PasteboardSnapshot m_content;
    int m_changeCount = 0;
};
