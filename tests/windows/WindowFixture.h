#pragma once

#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/capture/WindowSharingGuard.h"
#include "platform/power/SleepMonitor.h"
#include "shell/AppSettings.h"
#include "support/TemporaryEnvironment.h"
#include "support/Waits.h"
#include "windows/NoteBackgroundView.h"
#include "windows/NoteHeaderView.h"
#include "windows/NotePanel.h"
#include "windows/NoteWindowController.h"
#include "windows/NoteWindowManager.h"
#include "windows/ScreenCoordinates.h"
#include "windows/ScreenGeometry.h"
#include "windows/SymbolButton.h"

#include <QApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <qpa/qplatformnativeinterface.h>

// The displays of the offscreen platform, changed as plugging, unplugging or rearranging
// monitors would: Qt announces each change through its usual screen signals. Geometries are
// in Qt's coordinates (y down); the first display is the primary one.
inline void setOffscreenScreens(const QList<QRect> &geometries)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    using Get = QJsonObject (*)(QPlatformNativeInterface *);
    using Set = void (*)(const QJsonObject &, QPlatformNativeInterface *);
    // The platform hands its functions out untyped.
    const auto get = reinterpret_cast<Get>(native->nativeResourceForIntegration("configuration"));
    const auto set = reinterpret_cast<Set>(native->nativeResourceForIntegration("setConfiguration"));
    ASSERT_TRUE(get && set);
    QJsonObject configuration = get(native);
    QJsonArray screens;
    for (qsizetype i = 0; i < geometries.size(); ++i) {
        const QRect &g = geometries[i];
        screens.append(QJsonObject {{QStringLiteral("name"), QStringLiteral("Display%1").arg(i)},
            {QStringLiteral("x"), g.x()}, {QStringLiteral("y"), g.y()}, {QStringLiteral("width"), g.width()},
            {QStringLiteral("height"), g.height()}, {QStringLiteral("logicalDpi"), 96},
            {QStringLiteral("logicalBaseDpi"), 96}, {QStringLiteral("dpr"), 1}});
    }
    configuration[QStringLiteral("screens")] = screens;
    set(configuration, native);
}

// Puts the pointer at a point of the global coordinates with y up.
inline void movePointer(QPointF point)
{
    QCursor::setPos(ScreenCoordinates::current().toQt(point).toPoint());
}

// A window manager over a store and settings of its own, on one 1440 x 900 display, following
// no system bus. Notes are made with addNote() before start() or through the manager after.
class WindowFixture : public ::testing::Test {
protected:
    static constexpr QRect largeDisplay {0, 0, 1440, 900};

    WindowFixture()
    {
        setOffscreenScreens({largeDisplay});
        movePointer(QPointF(10, 10));
        manager.setSleepMonitor(
            std::make_unique<SleepMonitor>(QDBusConnection(QStringLiteral("no bus")), nullptr));
    }

    ~WindowFixture() override
    {
        // Windows closed during the test go with the event loop's next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A live note saved in the store; `modifiedAt` orders the notes as the store lists them.
    std::shared_ptr<Note> addNote(const QString &text, double modifiedAt = 1.7e9)
    {
        auto note = std::make_shared<Note>(
            QUuid::createUuid(), NoteDocument::fromPlainText(text), NoteColor::yellow, 1.0, Timestamp(1.6e9));
        note->setModifiedAt(Timestamp(modifiedAt));
        store->insert(note);
        store->save();
        store->reload();
        return note;
    }

    // Starts the manager and brings every window on screen at once, as the event loop would a
    // slice at a time.
    void startManager()
    {
        manager.start();
        manager.showWaitingWindows();
    }

    NoteWindowController &window(const Note &note)
    {
        NoteWindowController *controller = manager.controller(note.id());
        EXPECT_TRUE(controller);
        return *controller;
    }

    // Waits until a collapse or expand has finished showing.
    static void settle(const NoteWindowController &controller)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isAnimatingFrame(); }, generousWaitMs));
    }

    // The events the store publishes from now on.
    std::unique_ptr<QSignalSpy> watchEvents()
    {
        return std::make_unique<QSignalSpy>(store.get(), &NoteStore::storeEvent);
    }

    static QList<StoreEvent> events(const QSignalSpy &spy)
    {
        QList<StoreEvent> list;
        for (const QList<QVariant> &arguments : spy)
            list.append(arguments.at(0).value<StoreEvent>());
        return list;
    }

    TemporaryEnvironment environment;
    AppSettings settings {environment.defaults()};
    std::unique_ptr<NoteStore> store = NoteStore::open(std::nullopt);
    NoteWindowManager manager {*store, settings};
};
