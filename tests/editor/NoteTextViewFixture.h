/*
 * Gives each test an editor of 300 by 200 with a fake spell checker, and counts the changes it
 * reports. The helpers load blocks, set the selection, press keys and read the text back. The
 * window stays hidden unless a test shows it.
 */
#pragma once

#include "EditorTestSupport.h"
#include "FakeSpellChecker.h"
#include "editor/NoteTextView.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace editortest {

// A configured editor with a size, counting the changes it reports.
class NoteTextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.reset(NoteTextView::makeEditor());
        view->resize(300, 200);
        view->setSpellChecker(&spelling);
        view->onDocumentChange = [this] { ++changes; };
    }

    // Reports made during the load are wiped, so a test of whether loading notifies calls
    // view->load itself.
    void load(const QList<Block> &blocks)
    {
        view->load(documentOf(blocks));
        changes = 0;
    }
    void select(int anchor, int position)
    {
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), key, modifiers);
    }
    NoteDocument document() const { return view->currentDocument(); }
    QStringList lines() const
    {
        QStringList result;
        for (const Block &block : document().blocks)
            result.append(block.plainText());
        return result;
    }
    // Steps, not commands (QTextDocument counts those): undone one by one and redone again.
    int undoSteps()
    {
        // Undoing to the bottom moves the caret and may report changes, so both are put back.
        const QTextCursor selection = view->textCursor();
        const int reported = changes;
        int steps = 0;
        for (; view->document()->isUndoAvailable(); ++steps)
            view->undo();
        for (int i = 0; i < steps; ++i)
            view->redo();
        view->setTextCursor(selection);
        changes = reported;
        return steps;
    }

    // Outlives the view.
    FakeSpellChecker spelling;
    // Members are destroyed in reverse order, so this has to stay below the spell checker.
    std::unique_ptr<NoteTextView> view;
    int changes = 0;
};

} // namespace editortest
