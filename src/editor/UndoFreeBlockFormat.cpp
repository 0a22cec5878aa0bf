#include "editor/UndoFreeBlockFormat.h"

#include <QTextBlock>
#include <QTextList>
#include <QtGui/private/qtextdocument_p.h>
#include <QtGui/private/qtextformat_p.h>

void UndoFreeBlockFormat::set(const QTextBlock &block, const QTextBlockFormat &format)
{
    if (!block.isValid())
        return;
    // List membership lives in the format too, and this write does not tell the list.
    Q_ASSERT(!block.textList() && format.objectIndex() == -1);
    QTextBlock target = block;
    QTextDocumentPrivate *text = QTextDocumentPrivate::get(target);
    const int index = text->formatCollection()->indexForFormat(format);
    // What QTextDocumentPrivate::setBlockFormat does for a block outside any list, less the undo
    // command; the document layout relays the block out when the edit block ends.
    text->beginEditBlock();
    QTextDocumentPrivate::block(block)->format = index;
    text->documentChange(block.position(), block.length());
    text->endEditBlock();
}
