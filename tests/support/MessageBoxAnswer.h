#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

// How a user ends a real message box.
enum class MessageBoxAnswer { returnKey, escapeKey, closeButton, clickButton };

// Answers the next application-modal message box, once it is shown, as the user would: keys
// go through the box's key handling, the close button sends the window system's close event
// to its window, and clickButton clicks the button titled `buttonText`. Call before the code
// that runs the box.
inline void answerNextMessageBox(MessageBoxAnswer answer, const QString &buttonText = {})
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, buttonText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle())
            return;
        poll->deleteLater();
        poll->stop();
        switch (answer) {
        case MessageBoxAnswer::returnKey:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case MessageBoxAnswer::escapeKey:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case MessageBoxAnswer::closeButton: {
            QCloseEvent close;
            QCoreApplication::sendEvent(box->windowHandle(), &close);
            break;
        }
        case MessageBoxAnswer::clickButton:
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == buttonText) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    break;
                }
            }
            break;
        }
    });
    poll->start(10);
}
