#include "editor/NoteTextLayout.h"

NoteTextLayout::NoteTextLayout(QTextDocument *document)
    : QTextDocumentLayout(document)
{ }

void NoteTextLayout::draw(QPainter *painter, const PaintContext &context)
{
    PaintContext plain = context;
    for (Selection &selection : plain.selections) {
        if (selection.format.hasProperty(QTextFormat::BackgroundBrush))
            selection.format.clearForeground();
    }
    QTextDocumentLayout::draw(painter, plain);
}
