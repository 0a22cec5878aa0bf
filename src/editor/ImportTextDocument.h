#pragma once

#include <QTextDocument>
#include <memory>

// A text document for reading foreign rich text: it never loads images, style sheets or any
// other resource that the text refers to, so reading HTML touches neither files nor the network,
// and HTML nested too deeply is flattened before Qt reads it.
class ImportTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit ImportTextDocument(QObject *parent = nullptr);

    static std::unique_ptr<ImportTextDocument> fromHtml(const QString &html);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
