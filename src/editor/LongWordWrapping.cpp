/*
 * Decides block by block whether a long word is present and keeps a running count, which
 * wrapMode() tests against zero. remove and replace need the old block exactly as it was counted,
 * because its words are measured again and not remembered; otherwise the count drifts.
 */
#include "editor/LongWordWrapping.h"

bool LongWordWrapping::hasLongWord(const Block &block)
{
    // A word goes on across runs.
    int run = 0;
    for (const TextRun &textRun : block.runs) {
        for (const QChar character : textRun.text) {
            run = character.isSpace() ? 0 : run + 1;
            // Counted in UTF-16 units: a word of 1000 passes, and the 1001st unit ends the search
            // without reading the rest.
            if (run > longestWordAtBoundaries)
                return true;
        }
    }
    return false;
}

QTextOption::WrapMode LongWordWrapping::wrapMode(const QList<Block> &blocks)
{
    LongWordWrapping wrapping;
    wrapping.reset(blocks);
    return wrapping.wrapMode();
}

void LongWordWrapping::reset(const QList<Block> &blocks)
{
    m_paragraphsWithLongWords = std::count_if(blocks.begin(), blocks.end(), hasLongWord);
}

void LongWordWrapping::replace(const Block &before, const Block &after)
{
    remove(before);
    add(after);
}

void LongWordWrapping::remove(const Block &block)
{
    m_paragraphsWithLongWords -= hasLongWord(block) ? 1 : 0;
}

void LongWordWrapping::add(const Block &block)
{
    m_paragraphsWithLongWords += hasLongWord(block) ? 1 : 0;
}

QTextOption::WrapMode LongWordWrapping::wrapMode() const
{
    return m_paragraphsWithLongWords > 0 ? QTextOption::WrapAnywhere
                                         : QTextOption::WrapAtWordBoundaryOrAnywhere;
}
