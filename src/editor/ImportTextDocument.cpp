/*
 * fromHtml caps the nesting before setHtml parses the text and hands the parentless document to
 * the caller, while loadResource answers each request with an invalid QVariant.
 */
#include "editor/ImportTextDocument.h"

#include "editor/HtmlNesting.h"

#include <QVariant>

ImportTextDocument::ImportTextDocument(QObject *parent)
    : QTextDocument(parent)
{ }

std::unique_ptr<ImportTextDocument> ImportTextDocument::fromHtml(const QString &html)
{
    auto document = std::make_unique<ImportTextDocument>();
    document->setHtml(HtmlNesting::capped(html));
    return document;
}

QVariant ImportTextDocument::loadResource(int, const QUrl &)
{
    return {};
}
