/*
 * Checks the plain values behind a check, without windows or an event loop: the text names of the
 * capture methods, the equality of outcomes, and the result that maps methods to outcomes and sums
 * them up in one sentence. The order of allCaptureMethods is the order in which the summary lists
 * them. A result need not hold an outcome for each method, and the tests fix what it says about
 * the ones left out.
 */
#include "privacy/PrivacyCheckResult.h"

#include <gtest/gtest.h>

namespace {

using Kind = CaptureOutcome::Kind;

TEST(CaptureMethodTest, RawValuesRoundTripInCheckOrder)
{
    const QStringList raw {QStringLiteral("stream"), QStringLiteral("screenshot"),
        QStringLiteral("systemTool"), QStringLiteral("legacy")};
    for (size_t i = 0; i < allCaptureMethods.size(); ++i) {
        EXPECT_EQ(rawValue(allCaptureMethods[i]), raw[qsizetype(i)]);
        EXPECT_EQ(captureMethod(raw[qsizetype(i)]), allCaptureMethods[i]);
    }
    // Names are matched by exact case, and an unknown or null string gives no method instead of a
    // default one.
    EXPECT_EQ(captureMethod(QStringLiteral("Stream")), std::nullopt);
    EXPECT_EQ(captureMethod(QString()), std::nullopt);
}

// The reason is part of the value: two inconclusive outcomes with different reasons differ,
// although neither says anything about visibility.
TEST(CaptureOutcomeTest, InconclusiveOutcomesAreEqualOnlyWithTheSameReason)
{
    EXPECT_EQ(
        CaptureOutcome::inconclusive(QStringLiteral("a")), CaptureOutcome::inconclusive(QStringLiteral("a")));
    EXPECT_NE(
        CaptureOutcome::inconclusive(QStringLiteral("a")), CaptureOutcome::inconclusive(QStringLiteral("b")));
    EXPECT_NE(CaptureOutcome::hidden(), CaptureOutcome::visible());
    EXPECT_FALSE(CaptureOutcome::inconclusive(QStringLiteral("a")).isConclusive());
    EXPECT_TRUE(CaptureOutcome::hidden().isConclusive());
}

// An absent method reads as inconclusive, so callers can ask for any method without looking into
// the map first.
TEST(PrivacyCheckResultTest, MissingMethodIsNotTested)
{
    PrivacyCheckResult result;
    result.outcomes.insert(CaptureMethod::stream, CaptureOutcome::hidden());
    EXPECT_EQ(result.outcome(CaptureMethod::stream), CaptureOutcome::hidden());
    EXPECT_EQ(
        result.outcome(CaptureMethod::legacy), CaptureOutcome::inconclusive(QStringLiteral("Not tested")));
}

// Inconclusive methods are left out of the sentence. In the first case stream and screenshot are
// hidden, systemTool is visible and legacy is inconclusive, which gives ✓, ✓, ✗ and no fourth
// entry. With no conclusive outcome, or none at all, a fixed sentence takes its place.
TEST(PrivacyCheckResultTest, SummaryNamesConclusiveMethodsInCheckOrder)
{
    const auto inconclusive = CaptureOutcome::inconclusive(QStringLiteral("x"));
    struct Case {
        // QMap sorts by key, so the order in which the cases write their pairs does not reach
        // summary().
        QMap<CaptureMethod, CaptureOutcome> outcomes;
        QString summary;
    } cases[] = {
        {{{CaptureMethod::legacy, CaptureOutcome::inconclusive(QStringLiteral("x"))},
             {CaptureMethod::systemTool, CaptureOutcome::visible()},
             {CaptureMethod::stream, CaptureOutcome::hidden()},
             {CaptureMethod::screenshot, CaptureOutcome::hidden()}},
            QStringLiteral(
                "Hidden from: full-screen sharing ✓, app screen capture ✓, screenshots ✗ on this computer")},
        {{{CaptureMethod::stream, CaptureOutcome::hidden()},
             {CaptureMethod::screenshot, CaptureOutcome::hidden()},
             {CaptureMethod::systemTool, CaptureOutcome::hidden()},
             {CaptureMethod::legacy, CaptureOutcome::hidden()}},
            QStringLiteral(
                "Hidden from: full-screen sharing ✓, app screen capture ✓, screenshots ✓, older capture "
                "method ✓ on this computer")},
        {{{CaptureMethod::stream, inconclusive}, {CaptureMethod::screenshot, inconclusive},
             {CaptureMethod::systemTool, inconclusive}, {CaptureMethod::legacy, inconclusive}},
            QStringLiteral("The check could not capture the screen, so it cannot tell.")},
        {{}, QStringLiteral("The check could not capture the screen, so it cannot tell.")},
        {{{CaptureMethod::legacy, CaptureOutcome::visible()}},
            QStringLiteral("Hidden from: older capture method ✗ on this computer")},
    };
    for (const Case &c : cases) {
        PrivacyCheckResult result;
        result.outcomes = c.outcomes;
        EXPECT_EQ(result.summary(), c.summary);
    }
}

TEST(PrivacyCheckResultTest, ResultsAreEqualOnlyWhenEveryFieldIs)
{
    PrivacyCheckResult a;
    a.outcomes.insert(CaptureMethod::stream, CaptureOutcome::visible());
    a.date = Timestamp(100);
    a.protectionWasOn = true;
    a.systemVersion = QStringLiteral("Debian 12 (kernel 6.1)");
    PrivacyCheckResult b = a;
    EXPECT_EQ(a, b);
    b.date = Timestamp(101);
    EXPECT_NE(a, b);
    // Restores the date, so that the next inequality rests on protectionWasOn alone.
    b = a;
    b.protectionWasOn = false;
    EXPECT_NE(a, b);
}

} // namespace
