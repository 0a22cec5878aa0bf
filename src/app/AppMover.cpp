/*
 * Offers to copy the running AppImage into the Applications folder under the home folder and hands
 * the copy to the relauncher. The environment supplies the paths, alerts and callbacks, so the
 * checks work on whatever it holds. The launch path classifies where the AppImage lies, works out
 * the target, asks the user, then copies; an early exit at any step returns false and the launch
 * goes on from the present place. Only the "don't ask again" answer outlives the process in the
 * defaults.
 */
#include "app/AppMover.h"

#include "foundation/Log.h"
#include "platform/alerts/AlertPresenter.h"
#include "platform/process/Relauncher.h"
#include "shell/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// AppMover is no QObject and has no tr() of its own, so its methods find this one; the context
// string must match the one in the translation files.
QString tr(const char *text)
{
    return QCoreApplication::translate("AppMover", text);
}

void revealInFileManager(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // ShowItems takes file URIs rather than plain paths, followed by a startup id.
    call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
    // send() queues the message and waits for no reply, so false means it could not be sent; the
    // containing folder is then opened instead.
    if (!QDBusConnection::sessionBus().send(call))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).path()));
}

} // namespace

AppMover::Environment AppMover::Environment::current(AlertPresenter &alerts)
{
    Environment environment;
    environment.appImagePath = qEnvironmentVariable("APPIMAGE");
    environment.home = QDir::homePath();
    // Kept as a plain pointer: the presenter must outlive the environment.
    environment.alerts = &alerts;
    environment.reveal = &revealInFileManager;
    environment.relaunch = &Relauncher::relaunchAfterExit;
    return environment;
}

// Needs `alerts` and `relaunch` to be set, as both are used unchecked; only `reveal` may be empty.
// Nothing is copied or trashed before the user has agreed.
bool AppMover::moveToApplicationsIfNeeded(UserDefaults &defaults, const Environment &environment)
{
    if (environment.appImagePath.isEmpty())
        return false;
    const Location where = location(environment.appImagePath, environment.home);
    if (where.kind == Location::Kind::applications)
        return false;
    if (defaults.boolean(QString::fromLatin1(doNotAskKey)))
        return false;
    const QString target = destination(environment.appImagePath, environment.home);
    // Trashing it would take away the very file this process runs from.
    if (isRunningFile(target, environment.appImagePath))
        return false;
    if (askToMove(defaults, environment, where) != 0)
        return false;
    if (const auto error = copyReplacing(environment.appImagePath, target)) {
        Log::couldNotMoveToApplications(message(*error));
        presentFailure(environment);
        return false;
    }
    // A drive the application came on is the user's to eject; the relaunch leaves it alone.
    environment.relaunch(target);
    return true;
}

int AppMover::askToMove(UserDefaults &defaults, const Environment &environment, const Location &location)
{
    Alert alert;
    alert.messageText = tr("Move Lumivane to your Applications folder?");
    alert.informativeText = location.kind == Location::Kind::diskImage
        ? tr("Lumivane is running from a removable drive. From Applications it can update itself and open "
             "when you log in, and the drive can be ejected.")
        : tr("Lumivane is running from outside Applications. From Applications it can update itself and "
             "open when you log in.");
    alert.buttons = {tr("Move to Applications"), tr("Not Now")};
    alert.style = Alert::Style::informational;
    alert.suppressionTitle = tr("Don't ask again");
    bool suppressed = false;
    const int answer = environment.alerts->present(alert, suppressed);
    // Stored whichever button was pressed, so ticking the box along with Not Now ends the offers
    // too.
    if (suppressed)
        defaults.setBool(QString::fromLatin1(doNotAskKey), true);
    // The caller goes on only for 0, the place of Move to Applications in the button list;
    // reordering the buttons would change what is agreed to.
    return answer;
}

void AppMover::presentFailure(const Environment &environment)
{
    Alert alert;
    alert.messageText = tr("Lumivane couldn't move itself");
    alert.informativeText
        = tr("Drag Lumivane into the Applications folder in your file manager, then open it from there.");
    alert.buttons = {tr("OK")};
    environment.alerts->present(alert);
    // Shows the source file, the one the text asks the user to drag.
    if (environment.reveal)
        environment.reveal(environment.appImagePath);
}

AppMover::Location AppMover::location(const QString &path, const QString &home)
{
    // Cleaning first keeps "/Applications/../opt/x" from matching. The prefixes end in a slash so
    // that "/Applications2/x" does not match either. Symbolic links are not resolved here.
    const QString clean = QDir::cleanPath(path);
    if (clean.startsWith(QStringLiteral("/Applications/"))
        || clean.startsWith(QDir::cleanPath(home) + QStringLiteral("/Applications/")))
        return Location::applications();
    // Removable drives: /media/<user>/<label>, /media/<label>, /run/media/<user>/<label>.
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    const auto volume = [&](qsizetype depth) { return QStringLiteral("/") + parts.mid(0, depth).join(u'/'); };
    // The longer forms are tested first: "/media/u/USB/x.AppImage" has four parts and gives
    // "/media/u/USB", while "/media/USB/x.AppImage" has three and gives "/media/USB".
    if (parts.size() >= 4 && parts[0] == QLatin1String("run") && parts[1] == QLatin1String("media"))
        return Location::diskImage(volume(4));
    if (parts.size() >= 4 && parts[0] == QLatin1String("media"))
        return Location::diskImage(volume(3));
    if (parts.size() >= 3 && parts[0] == QLatin1String("media"))
        return Location::diskImage(volume(2));
    return Location::elsewhere();
}

// Only the file name is carried over, so an older copy under another name is left beside the new
// one.
QString AppMover::destination(const QString &appImagePath, const QString &home)
{
    return QDir(home).filePath(QStringLiteral("Applications/") + QFileInfo(appImagePath).fileName());
}

bool AppMover::isRunningFile(const QString &path, const QString &appImagePath)
{
    const QString running = QFileInfo(appImagePath).canonicalFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a missing file; without the first test two missing files
    // would count as the same one.
    return !running.isEmpty() && resolved == running;
}

std::optional<AppMover::Error> AppMover::copyReplacing(const QString &from, const QString &to)
{
    const QFileInfo target(to);
    if (!QDir().mkpath(target.path()))
        return Error::cannotCreateFolder;
    // exists() follows links and is false for a dangling one, hence the second test. QFile::copy()
    // never overwrites, so whatever holds the name must go first.
    if (target.exists() || target.isSymLink()) {
        // A fresh account may have no data folder yet, and the trash lives inside it.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        if (!QFile::moveToTrash(to))
            return Error::cannotTrashOlderCopy;
    }
    if (!QFile::copy(from, to))
        return Error::cannotCopy;
    return std::nullopt;
}

QString AppMover::message(Error error)
{
    // Without a default case the compiler can warn when a new Error has no text.
    switch (error) {
    case Error::cannotCreateFolder:
        return tr("The Applications folder could not be created.");
    case Error::cannotTrashOlderCopy:
        return tr("The older copy in Applications could not be moved to the trash.");
    case Error::cannotCopy:
        return tr("Lumivane could not be copied into Applications.");
    }
    return QString();
}
