/*
 * Decodes the stored bytes afresh on each call, keeping no result.
 */
#include "model/NoteSnapshot.h"

NoteDocument NoteSnapshot::decodedDocument() const
{
    return NoteDocument::decode(documentData);
}
