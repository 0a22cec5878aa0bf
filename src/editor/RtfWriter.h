#pragma once

#include "editor/DocumentTextBridge.h"

#include <QByteArray>

// Writes blocks as RTF for other applications: one paragraph per block with its visible list
// marker, bold, italic and strikethrough runs, links as HYPERLINK fields, line separators as
// line breaks. Text outside
// ASCII goes out as Unicode escapes with a Windows-1252 or "?" fallback for older readers.
class RtfWriter {
public:
    static QByteArray write(const QList<DocumentTextBridge::MarkedParagraph> &paragraphs);

    RtfWriter() = delete;
};
