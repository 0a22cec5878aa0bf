/*
 * Starts the program at login by keeping a desktop entry in the autostart folder. registerItem()
 * writes the entry, unregisterItem() deletes it, and isEnabled() reads it back and compares the
 * program it starts with m_programPath. No state is cached, so a change made to the file by
 * another program shows at the next call. The Exec value carries two layers of escaping, argument
 * quoting inside string escaping. execValue() applies them in that order and execArguments()
 * undoes them in reverse; a change to one side needs the matching change in the other.
 */
#include "platform/login/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace {

// Characters that make an Exec argument need quotes.
const QString reservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
// Characters a backslash escapes inside a quoted argument.
const QString quotedEscapes = QStringLiteral("\"`$\\");
// An entry much larger than ours is not ours.
constexpr qint64 largestEntry = 64 * 1024;

// Applies the inner layer. A path such as /opt/a b becomes "/opt/a b" in quotes, and /opt/50%
// becomes /opt/50%% without them. An empty argument needs quotes, or it would vanish between the
// spaces.
QString quotedArgument(const QString &argument)
{
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), [](QChar c) {
        return reservedCharacters.contains(c);
    });
    QString quoted;
    if (needsQuotes) {
        quoted += u'"';
        for (const QChar c : argument) {
            if (quotedEscapes.contains(c))
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    // A lone percent sign would start a field code.
    return quoted.replace(u'%', QStringLiteral("%%"));
}

// Applies the outer layer, which belongs to string values in the file. It doubles the backslashes
// that quoting added, and keeps a line break in a path from ending the Exec line.
QString escapedString(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString unescapedString(const QString &value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and stays as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            text += u' ';
            break;
        case 'n':
            text += u'\n';
            break;
        case 't':
            text += u'\t';
            break;
        case 'r':
            text += u'\r';
            break;
        default:
            // Covers the doubled backslash, which becomes one; before an unknown character the
            // backslash is dropped.
            text += next;
        }
    }
    return text;
}

// The keys of the "Desktop Entry" group; localised keys are left out.
QHash<QString, QString> desktopEntryKeys(const QString &text)
{
    QHash<QString, QString> keys;
    bool inEntryGroup = false;
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // A later group header switches this off again, so keys of other groups, such as
            // actions, are not mixed in.
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A line without an equals sign, or with nothing before it, is no key. Only the first sign
        // splits, so a value may contain more of them.
        if (!inEntryGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of two equal keys wins.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(const QString &autostartFolder, const QString &programPath)
    : m_autostartFolder(autostartFolder)
    , m_programPath(programPath)
{ }

XdgAutostartLoginItem::XdgAutostartLoginItem()
    : XdgAutostartLoginItem(standardAutostartFolder(), runningProgramPath())
{ }

QString XdgAutostartLoginItem::standardAutostartFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

QString XdgAutostartLoginItem::runningProgramPath()
{
    // The AppImage runtime names the image it mounted; the executable inside lives in a
    // mount that is gone after this session.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    // An unset variable gives an empty path, which is not absolute, so the executable's own path
    // is used.
    if (QFileInfo(appImage).isAbsolute() && QFileInfo(appImage).isFile())
        return appImage;
    return QCoreApplication::applicationFilePath();
}

QString XdgAutostartLoginItem::entryPath() const
{
    return QDir(m_autostartFolder).filePath(QLatin1StringView(fileName));
}

bool XdgAutostartLoginItem::isEnabled() const
{
    QFile file(entryPath());
    // The size is checked before reading, so a huge file is never loaded.
    if (!QFileInfo(file).isFile() || file.size() > largestEntry || !file.open(QIODevice::ReadOnly))
        return false;
    const QHash<QString, QString> keys = desktopEntryKeys(QString::fromUtf8(file.readAll()));
    // A desktop may turn an entry off by marking it instead of deleting it. A missing key reads as
    // an empty string and turns nothing off.
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true")
        || keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    const auto arguments = execArguments(keys.value(QStringLiteral("Exec")));
    // An entry that starts a copy at another path counts as not enabled, as does one with a
    // missing or malformed Exec.
    return arguments && !arguments->isEmpty() && arguments->first() == m_programPath;
}

std::optional<LoginItemError> XdgAutostartLoginItem::registerItem()
{
    // A name that was not valid UTF-8 cannot go into an entry, which is UTF-8.
    if (!QFileInfo(m_programPath).isAbsolute() || m_programPath.contains(QChar::ReplacementCharacter))
        return LoginItemError::noProgramPath;
    if (!QDir().mkpath(m_autostartFolder))
        return LoginItemError::cannotCreateFolder;
    // QSaveFile writes to a temporary file and replaces the entry only at commit(), so a failed
    // write leaves the earlier entry whole.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(entry(m_programPath)) < 0 || !file.commit())
        return LoginItemError::cannotWrite;
    return std::nullopt;
}

std::optional<LoginItemError> XdgAutostartLoginItem::unregisterItem()
{
    QFile file(entryPath());
    // exists() follows links and is false for one whose target is gone, so the link is tested
    // separately. An entry that is already absent counts as success.
    if (!QFileInfo(file).exists() && !QFileInfo(file).isSymLink())
        return std::nullopt;
    if (!file.remove())
        return LoginItemError::cannotRemove;
    return std::nullopt;
}

// For /opt/a$b the quoting gives "/opt/a\$b", and the string escaping then doubles the backslash:
// "/opt/a\\$b".
QString XdgAutostartLoginItem::execValue(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted.append(quotedArgument(argument));
    return escapedString(quoted.join(u' '));
}

std::optional<QStringList> XdgAutostartLoginItem::execArguments(const QString &value)
{
    // The outer layer comes off first; otherwise the doubled backslashes would be misread as
    // escapes inside quotes.
    const QString command = unescapedString(value);
    QStringList arguments;
    QString current;
    // Tells an empty quoted argument, which counts, from a run of spaces, which yields none.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < command.size() && quotedEscapes.contains(command.at(i + 1))) {
                // Inside quotes a backslash escapes only the characters in quotedEscapes; before
                // others it is an ordinary character.
                current += command.at(++i);
            } else if (c == u'%' && i + 1 < command.size() && command.at(i + 1) == u'%') {
                current += command.at(++i);
            } else {
                current += c;
            }
        } else if (c == u' ') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            // A quote may open in the middle of an argument and does not split it: a"b c" is the
            // single argument ab c.
            quoted = true;
            inArgument = true;
        } else if (c == u'%' && i + 1 < command.size() && command.at(i + 1) == u'%') {
            // A doubled percent sign stands for one; a single one, as in %U, is kept unchanged.
            current += command.at(++i);
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // A quote that was never closed makes the whole value invalid, not just its last argument.
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.append(current);
    return arguments;
}

// The path is the only text filled in, and with a single arg() call the percent signs in it are
// not taken for further placeholders.
QByteArray XdgAutostartLoginItem::entry(const QString &programPath)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Lumivane\n"
                                        "Comment=Sticky notes that float above your windows\n"
                                        "Exec=%1\n"
                                        "Icon=com.lumivane.app\n"
                                        "Terminal=false\n")
                             .arg(execValue({programPath}));
    return text.toUtf8();
}
