// Fills a store with notes before the application starts, for the end-to-end tests that need
// more than the welcome note. The notes are made oldest first, one second apart, so the last
// one is listed first. A text that starts with "*" makes a note that lets clicks through (the
// star is not part of the text).
//
// Usage: seed_notes STORE TEXT...

#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: seed_notes STORE TEXT...\n");
        return 2;
    }
    StoreError error {};
    const std::unique_ptr<NoteStore> store = NoteStore::open(arguments.at(1), &error);
    if (!store) {
        std::fprintf(stderr, "the store could not be opened\n");
        return 1;
    }
    constexpr double start = 1700000000;
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        QString text = arguments.at(i);
        const bool clickThrough = text.startsWith(u'*');
        if (clickThrough)
            text.remove(0, 1);
        auto note = std::make_shared<Note>(QUuid::createUuid(), NoteDocument::fromPlainText(text),
            NoteColor::yellow, 1.0, Timestamp(start + double(i)));
        note->setClickThrough(clickThrough);
        store->create(note, ChangeOrigin::app);
    }
    return 0;
}
