/*
 * Finds a paragraph's cache in its block's user data, null when there is none, and creates it on
 * demand.
 */
#include "editor/EditorBlockData.h"

#include <QTextBlock>

EditorBlockData *EditorBlockData::of(const QTextBlock &block)
{
    return dynamic_cast<EditorBlockData *>(block.userData());
}

EditorBlockData &EditorBlockData::ensure(QTextBlock block)
{
    if (EditorBlockData *data = of(block))
        return *data;
    auto *data = new EditorBlockData;
    block.setUserData(data);
    return *data;
}
