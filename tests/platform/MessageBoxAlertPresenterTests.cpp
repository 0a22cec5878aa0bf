/*
 * Checks which button index a message box reports for each way of closing it. Every case builds
 * the same three-button alert, queues an answer, and compares the result of present() with the
 * expected index.
 */
#include "platform/alerts/MessageBoxAlertPresenter.h"
#include "support/MessageBoxAnswer.h"

#include <gtest/gtest.h>

namespace {

struct AnswerCase {
    const char *name;
    // Index into the alert's buttons, or none when the alert names no cancel button.
    std::optional<qsizetype> cancelButton;
    MessageBoxAnswer answer;
    const char *buttonText;
    int chosen;
};

class MessageBoxAnswers : public ::testing::TestWithParam<AnswerCase> { };

TEST_P(MessageBoxAnswers, ReturnPressesTheFirstButtonEscapeAndCloseTheCancelButton)
{
    const AnswerCase &c = GetParam();
    Alert alert;
    alert.messageText = QStringLiteral("Move it?");
    alert.buttons = {QStringLiteral("Move"), QStringLiteral("Not Now"), QStringLiteral("Later")};
    alert.cancelButton = c.cancelButton;
    // Queued beforehand because present() returns only once the box has been answered.
    answerNextMessageBox(c.answer, QString::fromLatin1(c.buttonText));
    MessageBoxAlertPresenter presenter;
    EXPECT_EQ(presenter.present(alert), c.chosen);
}

// Without a cancel button, Escape and closing pick the last of the three, index 2. The names
// become test names, so they contain letters only.
INSTANTIATE_TEST_SUITE_P(MessageBoxAlertPresenter, MessageBoxAnswers,
    ::testing::Values(AnswerCase {"Return", 1, MessageBoxAnswer::returnKey, "", 0},
        AnswerCase {"Escape", 1, MessageBoxAnswer::escapeKey, "", 1},
        AnswerCase {"CloseButton", 1, MessageBoxAnswer::closeButton, "", 1},
        AnswerCase {"EscapeWithFirstAsCancel", 0, MessageBoxAnswer::escapeKey, "", 0},
        AnswerCase {"CloseWithFirstAsCancel", 0, MessageBoxAnswer::closeButton, "", 0},
        AnswerCase {"ClickThird", 1, MessageBoxAnswer::clickButton, "Later", 2},
        AnswerCase {"EscapeWithoutCancelPressesTheLast", std::nullopt, MessageBoxAnswer::escapeKey, "", 2},
        AnswerCase {"CloseWithoutCancelPressesTheLast", std::nullopt, MessageBoxAnswer::closeButton, "", 2}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
