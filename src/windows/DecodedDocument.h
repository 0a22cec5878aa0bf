#pragma once

#include "model/NoteDocument.h"

#include <QByteArray>
#include <functional>
#include <memory>

// A note's stored bytes and their document, decoded once for as long as the bytes stay the same.
// Bytes of a megabyte or more are decoded on another thread: a million short paragraphs take
// seconds to read, which the window would spend answering nothing. Main thread only.
class DecodedDocument final {
public:
    static constexpr qsizetype decodedAsideBytes = 1024 * 1024;
    // Bytes from which a document is worth keeping rather than decoding again: a second or more
    // of decoding, for a note of hundreds of thousands of paragraphs.
    static constexpr qsizetype keptBytes = 4 * 1024 * 1024;
    using Ready = std::function<void(const NoteDocument &)>;

    DecodedDocument();
    ~DecodedDocument();
    DecodedDocument(const DecodedDocument &) = delete;
    DecodedDocument &operator=(const DecodedDocument &) = delete;

    // Hands the document of `data` to `ready`: at once when it is short or was handed over
    // already, from a later turn of the event loop when it is decoded aside. Other bytes asked
    // for before then, a call of document() or clear() take the place of that call.
    void read(const QByteArray &data, Ready ready);
    // Takes `document` as what `data` decodes to, decoded elsewhere.
    void hold(const QByteArray &data, NoteDocument document);
    // The document of `data`, now: one being decoded aside is waited for.
    NoteDocument document(const QByteArray &data);
    // Forgets the bytes and their document; one being decoded aside is dropped on its thread.
    void clear();
    // The document of the bytes last asked for is decoded aside and not handed over yet.
    bool isDecodingAside() const;

private:
    struct Decoding;

    // Starts on `data` unless these are the bytes decoded or being decoded already.
    void begin(const QByteArray &data);
    static void decodeAside(const std::shared_ptr<Decoding> &decoding);
    static void deliver(const std::weak_ptr<Decoding> &decoding);

    std::shared_ptr<Decoding> m_current;
};
