#pragma once

#include <QtGui/private/qtextdocumentlayout_p.h>

// The layout of a note's text.
// - A selection only changes the background: the text inside keeps its colours (links, dimmed
//   checked items), where Qt would paint it all in one highlight colour.
// - An edit inside one paragraph that leaves the paragraph as tall as it was is laid out in
//   place. Qt would also place every paragraph after it again, which makes each keystroke cost
//   more the longer the note is.
class NoteTextLayout : public QTextDocumentLayout {
public:
    explicit NoteTextLayout(QTextDocument *document);

    void draw(QPainter *painter, const PaintContext &context) override;

protected:
    void documentChanged(int from, int oldLength, int length) override;

private:
    bool relayoutInPlace(int from, int length);

    // Paragraphs in the text when the layout last followed a change.
    int m_blockCount = 0;
};
