#pragma once

#include "model/NoteDocument.h"

#include <QString>
#include <QStringList>
#include <optional>

// Gnote's note format: one XML document holding the title, the body and the tags. In the
// body the first line is the title; bold, italic and strikethrough are elements, links are
// link:url elements whose text is the address, bulleted items are list-item elements.
// Gnote has neither numbered nor checklist items, so they travel as text lines with the
// markers that plain-text import recognises ("1. ", "☐ ", "☑ ").
class GnoteNoteXml {
public:
    struct Content {
        QString title;
        // Starts with the title line, as the note shows in Gnote.
        NoteDocument body;
        QStringList tags;
    };

    static constexpr const char *noteNamespace = "http://beatniksoftware.com/tomboy";
    static constexpr const char *linkNamespace = "http://beatniksoftware.com/tomboy/link";
    static constexpr const char *sizeNamespace = "http://beatniksoftware.com/tomboy/size";

    // The complete note. The body's first paragraph is left out when it is the title line
    // itself. Characters that XML cannot carry are left out.
    static QString write(const QString &title, const NoteDocument &body, const QStringList &tags);
    // Nothing when the text is not a well-formed Gnote note.
    static std::optional<Content> read(const QString &xml);

    // True when both carry the same title and the same lines of text, whatever styles and
    // links Gnote added or dropped on the way.
    static bool sameText(const Content &a, const Content &b);

    // `text` without the characters that XML 1.0 cannot carry; carriage returns become
    // line feeds.
    static QString xmlSafe(QStringView text);
};
