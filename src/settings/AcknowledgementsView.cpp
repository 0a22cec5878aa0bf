/*
 * Shows a notices file in a read-only, monospaced text view. The constructor sets up the view and
 * fills it once, and each show event fills it again through the same static reader. That reader
 * gives either the whole decoded file or one fallback line, never a part of the file.
 */
#include "settings/AcknowledgementsView.h"

#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

AcknowledgementsView::AcknowledgementsView(const QString &noticesPath, QWidget *parent)
    : QWidget(parent)
    , m_noticesPath(noticesPath)
    , m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("AcknowledgementsView"));
    m_text->setObjectName(QStringLiteral("notices"));
    m_text->setReadOnly(true);
    // Has to follow setReadOnly(), which sets interaction flags of its own and would take keyboard
    // selection away again.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setFrameShape(QFrame::NoFrame);
    // The caption size of the pane's font, in a monospaced design.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(this->font().pointSizeF() * captionScale);
    m_text->setFont(font);
    // The file has line breaks of its own: wrapping its lines again leaves ragged halves.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    m_text->setPlainText(noticesText(m_noticesPath));
}

QString AcknowledgementsView::noticesText(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // readAll() returns what it got even when reading broke off, so only the file's error
        // state tells a whole file from a cut one.
        if (file.error() == QFileDevice::NoError) {
            // Stateless makes a character cut off at the end of the data count as an error instead
            // of being held back for a next call.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    return tr("Lumivane uses libxcb (MIT) and libsodium (ISC).");
}

void AcknowledgementsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_text->setPlainText(noticesText(m_noticesPath));
}
