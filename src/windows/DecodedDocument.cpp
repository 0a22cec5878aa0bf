/*
 * Keeps one decoding at a time: read() and document() both go through begin(), which reuses the
 * current one or starts another, on the calling thread for short data and on the global thread
 * pool for long. A pool thread stores its document under the lock, wakes document() if it is
 * waiting, and queues deliver() to the main thread, which runs the pending callback. The pool
 * refers to the decoding through a weak pointer, so replacing or clearing m_current is how work is
 * abandoned.
 */
#include "windows/DecodedDocument.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <optional>

struct DecodedDocument::Decoding {
    explicit Decoding(const QByteArray &data)
        : data(data)
    { }

    const QByteArray data;
    std::mutex lock;
    std::condition_variable decoded;
    // Set once decoded; guarded by `lock`.
    std::optional<NoteDocument> document;
    // Main thread only: the document reached it (decoded there, handed over or waited for), and
    // who waits for it until then.
    bool handedOver = false;
    Ready ready;
};

DecodedDocument::DecodedDocument() = default;

DecodedDocument::~DecodedDocument() = default;

void DecodedDocument::read(const QByteArray &data, Ready ready)
{
    begin(data);
    if (!m_current->handedOver) {
        // There is room for one callback while a decoding is pending: a second read() of the same
        // bytes replaces the first.
        m_current->ready = std::move(ready);
        return;
    }
    // Held here: `ready` may clear this.
    const std::shared_ptr<Decoding> current = m_current;
    current->ready = nullptr;
    ready(*current->document);
}

void DecodedDocument::hold(const QByteArray &data, NoteDocument document)
{
    m_current = std::make_shared<Decoding>(data);
    m_current->document = std::move(document);
    m_current->handedOver = true;
}

NoteDocument DecodedDocument::document(const QByteArray &data)
{
    begin(data);
    Decoding &current = *m_current;
    // deliver() still arrives after this wait, finds no callback and returns.
    current.ready = nullptr;
    std::unique_lock<std::mutex> guard(current.lock);
    current.decoded.wait(guard, [&current] { return current.document.has_value(); });
    current.handedOver = true;
    return *current.document;
}

void DecodedDocument::clear()
{
    m_current.reset();
}

bool DecodedDocument::isDecodingAside() const
{
    return m_current && !m_current->handedOver;
}

void DecodedDocument::begin(const QByteArray &data)
{
    // Compares buffers, not contents: equal bytes in another buffer are decoded again. The copy
    // kept in `data` stops this buffer from being freed and reused meanwhile.
    if (m_current && m_current->data.isSharedWith(data))
        return;
    m_current = std::make_shared<Decoding>(data);
    if (data.size() < decodedAsideBytes) {
        m_current->document = NoteDocument::decode(data);
        m_current->handedOver = true;
    } else {
        decodeAside(m_current);
    }
}

void DecodedDocument::decodeAside(const std::shared_ptr<Decoding> &decoding)
{
    // The thread holds the decoding only while it hands the document over: one dropped meanwhile
    // goes, its million blocks with it, on that thread.
    QThreadPool::globalInstance()->start([weak = std::weak_ptr(decoding), data = decoding->data] {
        if (weak.expired())
            return;
        NoteDocument document = NoteDocument::decode(data);
        if (const std::shared_ptr<Decoding> decoding = weak.lock()) {
            {
                const std::lock_guard<std::mutex> guard(decoding->lock);
                decoding->document = std::move(document);
            }
            decoding->decoded.notify_all();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [weak] { deliver(weak); }, Qt::QueuedConnection);
    });
}

void DecodedDocument::deliver(const std::weak_ptr<Decoding> &weak)
{
    const std::shared_ptr<Decoding> decoding = weak.lock();
    if (!decoding)
        return;
    decoding->handedOver = true;
    if (!decoding->ready)
        return;
    // Taken out before the call, so that a read() made inside it cannot clear the function being
    // run.
    const Ready ready = std::exchange(decoding->ready, nullptr);
    ready(*decoding->document);
}
