// The other programs of shell_e2e.py: a window with selected text whose process owns the
// clipboard, a reader of the clipboard, a holder of a global key grab, and a D-Bus caller for
// texts too long for a command line, one at a time or many at once.
//
//   shell_e2e_helper selection-window <text> [--no-selection]
//   shell_e2e_helper clipboard-dump
//   shell_e2e_helper grab-ctrl-alt-n
//   shell_e2e_helper new-note-from-selection <character> <count>
//   shell_e2e_helper new-notes-at-once <texts> <characters>

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <X11/keysym.h>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

const char *checkFormat = "application/x-lumivane-check";

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Owns the clipboard with two formats, then shows a line edit holding `text`, selected
// unless asked otherwise, so a Ctrl+C there copies it.
int selectionWindow(QApplication &app, const QString &text, bool select)
{
    auto *data = new QMimeData;
    data->setText(QStringLiteral("kept text"));
    data->setData(QString::fromLatin1(checkFormat), QByteArray("kept bytes"));
    QApplication::clipboard()->setMimeData(data);

    QLineEdit edit(text);
    edit.setWindowTitle(QStringLiteral("selection window"));
    edit.resize(400, 40);
    edit.show();
    if (select)
        edit.selectAll();
    else
        edit.deselect();
    edit.activateWindow();
    edit.setFocus();
    QObject::connect(
        QApplication::clipboard(), &QClipboard::dataChanged, [] { say(QStringLiteral("copied")); });
    say(QStringLiteral("ready"));
    return app.exec();
}

// Every format on the clipboard with its data, but the targets of the selection protocol
// itself, which name the owner rather than the content.
int clipboardDump()
{
    const QStringList protocol {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS")};
    const QMimeData *data = QApplication::clipboard()->mimeData();
    for (const QString &format : data->formats()) {
        if (!protocol.contains(format))
            say(format + QLatin1Char('=') + QString::fromUtf8(data->data(format)));
    }
    return 0;
}

// Grabs Ctrl+Alt+N on the root window for every lock state, as another hotkey program would.
int grabCtrlAltN(QApplication &app)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, XK_n);
    const xcb_keycode_t n = codes ? codes[0] : 0;
    std::free(codes);
    const uint16_t lockStates[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (const uint16_t locks : lockStates) {
        xcb_generic_error_t *error = xcb_request_check(connection,
            xcb_grab_key_checked(connection, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | locks, n,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error)
            return 1;
    }
    QSocketNotifier notifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [connection] {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                say(QStringLiteral("pressed"));
            std::free(event);
        }
    });
    say(QStringLiteral("grabbed"));
    return app.exec();
}

QDBusMessage newNoteCall(const QString &text)
{
    auto call = QDBusMessage::createMethodCall(QStringLiteral("com.lumivane.app"),
        QStringLiteral("/com/lumivane/app/Services"), QStringLiteral("com.lumivane.app.Services"),
        QStringLiteral("NewNoteFromSelection"));
    call << text;
    return call;
}

int newNoteFromSelection(const QString &character, int count)
{
    const QDBusMessage reply
        = QDBusConnection::sessionBus().call(newNoteCall(character.repeated(count)), QDBus::Block, 120000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        say(reply.errorName() + QLatin1Char(' ') + reply.errorMessage());
        return 1;
    }
    say(QStringLiteral("ok"));
    return 0;
}

// Sends `count` different texts of up to `length` characters each before any answer is awaited, and
// says of each, as its answer comes, "answered <SHA-256 of its UTF-8>" or "refused <error>".
int newNotesAtOnce(QApplication &app, int count, qsizetype length)
{
    // Lines of words and of letters beyond ASCII, none of them a list marker.
    const QString line
        = QStringLiteral("words, \u00e4\u00df \u20ac \U0001F600 and \u05e9\u05dc\u05d5\u05dd\n");
    int pending = count;
    for (int i = 0; i < count; ++i) {
        QString text = QStringLiteral("Text number %1\n").arg(i);
        while (text.size() + line.size() <= length)
            text += line;
        text = text.trimmed();
        const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
        auto *watcher = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(newNoteCall(text), 120000), &app);
        QObject::connect(
            watcher, &QDBusPendingCallWatcher::finished, [&pending, digest](QDBusPendingCallWatcher *done) {
                say(done->isError() ? QStringLiteral("refused ") + done->error().name()
                                    : QStringLiteral("answered ") + QString::fromLatin1(digest));
                if (--pending == 0)
                    QCoreApplication::quit();
            });
    }
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == u"selection-window" && args.size() >= 2)
        return selectionWindow(app, args[1], !args.contains(QStringLiteral("--no-selection")));
    if (command == u"clipboard-dump")
        return clipboardDump();
    if (command == u"grab-ctrl-alt-n")
        return grabCtrlAltN(app);
    if (command == u"new-note-from-selection" && args.size() == 3)
        return newNoteFromSelection(args[1], args[2].toInt());
    if (command == u"new-notes-at-once" && args.size() == 3)
        return newNotesAtOnce(app, args[1].toInt(), args[2].toLongLong());
    QTextStream(stderr) << "unknown command\n";
    return 2;
}
