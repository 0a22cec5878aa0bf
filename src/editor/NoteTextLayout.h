#pragma once

#include <QtGui/private/qtextdocumentlayout_p.h>

// The layout of a note's text. A selection only changes the background: the text inside keeps
// its colours (links, dimmed checked items), where Qt would paint it all in one highlight colour.
class NoteTextLayout : public QTextDocumentLayout {
public:
    explicit NoteTextLayout(QTextDocument *document);

    void draw(QPainter *painter, const PaintContext &context) override;
};
