#pragma once

#include <QByteArray>

class QTextDocument;

// Writes rich text as RTF for other applications: one paragraph per text block, bold, italic and
// strikethrough runs, links as HYPERLINK fields, line separators as line breaks. Text outside
// ASCII goes out as Unicode escapes with a Windows-1252 or "?" fallback for older readers.
class RtfWriter {
public:
    static QByteArray write(const QTextDocument &text);

    RtfWriter() = delete;
};
