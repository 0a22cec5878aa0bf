#include "editor/LongWordWrapping.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

bool hasLongWord(const QTextBlock &block)
{
    int run = 0;
    for (const QChar character : block.text()) {
        run = character.isSpace() ? 0 : run + 1;
        if (run > LongWordWrapping::longestWordAtBoundaries)
            return true;
    }
    return false;
}

bool hasLongWord(QTextBlock block, int to)
{
    for (; block.isValid() && block.position() <= to; block = block.next()) {
        if (hasLongWord(block))
            return true;
    }
    return false;
}

} // namespace

QTextOption::WrapMode LongWordWrapping::wrapMode(const QTextDocument &document)
{
    return hasLongWord(document.firstBlock(), document.characterCount())
        ? QTextOption::WrapAnywhere
        : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void LongWordWrapping::update(QTextEdit &view, int from, int to)
{
    if (view.wordWrapMode() == QTextOption::WrapAnywhere)
        view.setWordWrapMode(wrapMode(*view.document()));
    else if (hasLongWord(view.document()->findBlock(from), to))
        view.setWordWrapMode(QTextOption::WrapAnywhere);
}
