/*
 * Runs a table of HTML strings through HtmlNesting::capped and compares each result with the exact
 * text expected, so tags that stay must also keep their case and quoting.
 */
#include "editor/HtmlNesting.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlNesting, ElementsBeyondTheDepthLoseTheirTagsAndKeepTheirContent)
{
    // Depth counts the elements open at once. In the first case, with depth 2, the innermost div
    // and the b would both be third and lose their tags, while the i comes after the inner div has
    // closed, is second and keeps them. With depth 1, a second p must not count as inside the
    // first, or its tag would go.
    const struct {
        const char *name;
        int depth;
        QString html;
        QString capped;
    } cases[] = {
        {"deep", 2, "<div><div><div>x</div><b>y</b></div><i>z</i></div>", "<div><div>xy</div><i>z</i></div>"},
        {"shallow enough", 3, "<div><div><div>x</div></div></div>", "<div><div><div>x</div></div></div>"},
        {"paragraphs close each other", 1, "<p>a<p>b<div>c</div>", "<p>a<p>b<div>c</div>"},
        {"list items close each other", 2, "<ul><li>a<li>b<li>c</ul>", "<ul><li>a<li>b<li>c</ul>"},
        {"void and self-closing elements hold nothing", 1, "<p>a<br>b<img src=x><span/>c</p>",
            "<p>a<br>b<img src=x><span/>c</p>"},
        {"a quoted '>' is no tag end", 1, "<div title=\"a>b\"><i class='>'>x</i></div>",
            "<div title=\"a>b\">x</div>"},
        {"comments and declarations are no elements", 1,
            "<!DOCTYPE html><div><!-- <div><div> --><i>x</i></div>",
            "<!DOCTYPE html><div><!-- <div><div> -->x</div>"},
        {"a script beyond the depth goes with its content", 1, "<div><script>\"<div>\"</script>x</div>",
            "<div>x</div>"},
        {"end tags close what was left open inside", 2, "<div><span><b><i>x</div>y", "<div><span>x</div>y"},
        {"stray end tags stay for Qt", 1, "</span>x<div>y</div></b>", "</span>x<div>y</div></b>"},
        {"upper case", 1, "<DIV><Div>x</dIV></DIV>", "<DIV>x</DIV>"},
        {"an unfinished tag is text", 1, "<div>x<div", "<div>x<div"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HtmlNesting::capped(c.html, c.depth), c.capped) << c.name;
}

} // namespace
