#pragma once

#include <QtGui/private/qtextdocumentlayout_p.h>

// The layout of a note's text.
// - A selection only changes the background: the text inside keeps its colours (links, dimmed
//   checked items), where Qt would paint it all in one highlight colour.
// - An edit inside one paragraph that leaves the paragraph as tall as it was is laid out in
//   place. Qt would also place every paragraph after it again, which makes each keystroke cost
//   more the longer the note is.
// - A long text is laid out beside the window's other work at most `stepLength` characters or
//   `stepParagraphs` paragraphs per turn of the event loop. Qt's own steps grow to 200,000
//   characters, which hold the window for a good part of a second.
class NoteTextLayout : public QTextDocumentLayout {
public:
    static constexpr int stepLength = 32 * 1024;
    static constexpr int stepParagraphs = 1024;

    explicit NoteTextLayout(QTextDocument *document);

    void draw(QPainter *painter, const PaintContext &context) override;

protected:
    void documentChanged(int from, int oldLength, int length) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool relayoutInPlace(int from, int length);

    // Paragraphs in the text when the layout last followed a change.
    int m_blockCount = 0;
    // Where the steps of a layout in the background got to.
    int m_laidOutTo = 0;
};
