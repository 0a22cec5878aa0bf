#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

// The Acknowledgements pane: the licence notices of the outside components, as plain text
// that can be selected and copied. The notices are read afresh each time the pane is shown.
class AcknowledgementsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *standardNoticesPath = ":/THIRD_PARTY_NOTICES.md";
    // The text's size against the pane's font: the settings' caption size.
    static constexpr qreal captionScale = 0.85;

    explicit AcknowledgementsView(
        const QString &noticesPath = QString::fromLatin1(standardNoticesPath), QWidget *parent = nullptr);

    // The whole notices file as UTF-8; one fallback line when it is missing, cannot be read
    // or is not valid UTF-8.
    static QString noticesText(const QString &path = QString::fromLatin1(standardNoticesPath));

    QPlainTextEdit *textView() const { return m_text; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_noticesPath;
    QPlainTextEdit *m_text;
};
