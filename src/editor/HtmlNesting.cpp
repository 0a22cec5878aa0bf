/*
 * Limits how deeply elements nest in a piece of HTML by removing the tags of those beyond the
 * given depth while leaving their text in place. One pass goes from '<' to '<', keeping a stack of
 * open elements; each start tag is kept or dropped by the height of the stack, and its end tag
 * follows the same decision. Output is gathered lazily: text is copied only when something is cut
 * out, and HTML that needs no cut comes back as it was.
 */
#include "editor/HtmlNesting.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace {

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_';
}

bool isVoid(const QString &name)
{
    static const QSet<QString> names = {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame",
        "hr", "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
    return names.contains(name);
}

// Elements whose start closes an open paragraph.
bool closesParagraph(const QString &name)
{
    static const QSet<QString> names = {"address", "article", "aside", "blockquote", "center", "dd",
        "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form",
        "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "li", "listing", "main", "menu", "nav",
        "ol", "p", "plaintext", "pre", "section", "summary", "table", "ul", "xmp"};
    return names.contains(name);
}

// The open elements that the start of `name` closes when they are the innermost one.
QStringList closedBy(const QString &name)
{
    if (name == u"li")
        return {"li"};
    if (name == u"dt" || name == u"dd")
        return {"dt", "dd"};
    if (name == u"td" || name == u"th")
        return {"td", "th"};
    if (name == u"tr")
        return {"td", "th", "tr"};
    if (name == u"option")
        return {"option"};
    return {};
}

// Elements whose content is not markup.
bool holdsRawText(const QString &name)
{
    return name == u"script" || name == u"style" || name == u"textarea" || name == u"title" || name == u"xmp";
}

// Good for one run, as position, stack and result carry on from call to call. It refers to the
// caller's string, which must outlive it.
class Capper {
public:
    Capper(const QString &html, int depth)
        : m_html(html)
        , m_depth(depth)
    { }

    QString run();

private:
    struct Open {
        QString name;
        // Whether the start tag stayed in the result, so that the end tag can be treated alike.
        // Kept elements are always the lowest m_depth ones of the stack.
        bool kept;
    };

    qsizetype find(QStringView what, qsizetype from) const;
    qsizetype tagEnd(qsizetype from, bool *selfClosing) const;
    QString nameAt(qsizetype from, qsizetype *end) const;
    void startTag(qsizetype start, qsizetype nameStart);
    void endTag(qsizetype start, qsizetype nameStart);
    void push(const QString &name, bool kept);
    Open pop();
    void drop(qsizetype from, qsizetype to);

    const QString &m_html;
    const int m_depth;
    qsizetype m_pos = 0;
    QList<Open> m_open;
    // How many elements of each name are open, so that an end tag finds its element or none
    // without a walk down the whole stack.
    QHash<QString, int> m_openCount;
    QString m_result;
    // Everything before this is in the result or dropped.
    qsizetype m_copied = 0;
    bool m_dropped = false;
};

qsizetype Capper::find(QStringView what, qsizetype from) const
{
    return QStringView(m_html).indexOf(what, from, Qt::CaseInsensitive);
}

// Just past the '>' that ends a tag starting before `from`, quoted values skipped; -1 for none.
qsizetype Capper::tagEnd(qsizetype from, bool *selfClosing) const
{
    // Null while outside quotes. In <a title="x > y"> the first '>' is passed over because the
    // quote is still open.
    QChar quote;
    for (qsizetype i = from; i < m_html.size(); ++i) {
        const QChar c = m_html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            if (selfClosing)
                *selfClosing = i > from && m_html[i - 1] == u'/';
            return i + 1;
        }
    }
    return -1;
}

QString Capper::nameAt(qsizetype from, qsizetype *end) const
{
    qsizetype i = from;
    while (i < m_html.size() && isNameCharacter(m_html[i]))
        ++i;
    *end = i;
    // Lower case, so that names compare equal to the lists above and to each other however the
    // tags were written.
    return m_html.mid(from, i - from).toLower();
}

void Capper::drop(qsizetype from, qsizetype to)
{
    // Copies what lies between the last cut and this one, then skips the cut. For "a<b>c" with the
    // cut from 1 to 4, "a" is added and copying resumes at "c". Cuts must come in ascending order
    // and not overlap.
    m_result += QStringView(m_html).mid(m_copied, from - m_copied);
    m_copied = to;
    m_dropped = true;
}

void Capper::push(const QString &name, bool kept)
{
    m_open.append({name, kept});
    ++m_openCount[name];
}

Capper::Open Capper::pop()
{
    // The stack must not be empty. Adding and removing go through push() and pop() so that the
    // counts match the stack.
    Open open = m_open.takeLast();
    --m_openCount[open.name];
    return open;
}

void Capper::startTag(qsizetype start, qsizetype nameStart)
{
    qsizetype nameEnd = 0;
    const QString name = nameAt(nameStart, &nameEnd);
    bool selfClosing = false;
    const qsizetype end = tagEnd(nameEnd, &selfClosing);
    if (end < 0) {
        // An unfinished tag is text to Qt.
        m_pos = m_html.size();
        return;
    }
    m_pos = end;
    // These hold no content and get no end tag, so they add no depth and stay in the result even
    // beyond the limit.
    if (isVoid(name) || selfClosing)
        return;
    // A paragraph without an end tag ends here; otherwise a long run of <p> would count as ever
    // deeper nesting.
    if (!m_open.isEmpty() && m_open.last().name == u"p" && closesParagraph(name))
        pop();
    const QStringList closed = closedBy(name);
    if (!m_open.isEmpty() && closed.contains(m_open.last().name))
        pop();
    // Measured before the push: with a depth of 2 the stack holds 0 and 1 for the first two
    // elements, which are kept, and 2 for the third, whose tags go.
    const bool kept = m_open.size() < m_depth;
    push(name, kept);
    if (!kept)
        drop(start, end);
    if (holdsRawText(name)) {
        // Skips to the element's own end tag, so that a '<' inside a script is not taken for a
        // tag. The position stays on that end tag, which run() handles next; without one the rest
        // of the text is content.
        const qsizetype close = find(QString(QStringLiteral("</") + name), m_pos);
        m_pos = close < 0 ? m_html.size() : close;
        // Scripts and style sheets show nothing; out of their element they would show as text.
        if (!kept && name != u"textarea" && name != u"title" && name != u"xmp")
            drop(end, m_pos);
    }
}

void Capper::endTag(qsizetype start, qsizetype nameStart)
{
    qsizetype nameEnd = 0;
    const QString name = nameAt(nameStart, &nameEnd);
    const qsizetype end = tagEnd(nameEnd, nullptr);
    if (end < 0) {
        m_pos = m_html.size();
        return;
    }
    m_pos = end;
    // An end tag with no open element closes nothing and stays in the text as it is.
    if (m_openCount.value(name) == 0)
        return;
    // The elements inside it that were left open end with it.
    Open closed = pop();
    // Cannot run past the bottom of the stack, because the count has shown that an element of this
    // name is open.
    while (closed.name != name)
        closed = pop();
    if (!closed.kept)
        drop(start, end);
}

QString Capper::run()
{
    while (m_pos < m_html.size()) {
        const qsizetype open = m_html.indexOf(u'<', m_pos);
        if (open < 0)
            break;
        // Moves past the '<' at once, so one that starts no tag, as in "a < b", is left as text
        // and the scan still advances.
        m_pos = open + 1;
        const QStringView rest = QStringView(m_html).mid(m_pos);
        if (rest.startsWith(u"!--")) {
            // A comment is passed over whole, since it may contain '>' and tags that must not
            // count.
            const qsizetype close = m_html.indexOf(QStringLiteral("-->"), m_pos + 3);
            m_pos = close < 0 ? m_html.size() : close + 3;
        } else if (rest.startsWith(u'!') || rest.startsWith(u'?')) {
            const qsizetype close = m_html.indexOf(u'>', m_pos);
            m_pos = close < 0 ? m_html.size() : close + 1;
        } else if (rest.startsWith(u'/') && rest.size() > 1 && rest[1].isLetter()) {
            endTag(open, m_pos + 1);
        } else if (!rest.isEmpty() && rest[0].isLetter()) {
            startTag(open, m_pos);
        }
    }
    if (!m_dropped)
        return m_html;
    // Adds the text after the last cut, which no drop() has copied.
    m_result += QStringView(m_html).mid(m_copied);
    return m_result;
}

} // namespace

QString HtmlNesting::capped(const QString &html, int depth)
{
    // A depth of 0 keeps no element that has content, leaving its text and the void or
    // self-closing tags.
    return Capper(html, depth).run();
}
