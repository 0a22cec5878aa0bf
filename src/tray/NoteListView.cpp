/*
 * Gives assistive technologies a list whose children are the note rows. A factory, installed with
 * the first view, answers for the class name NoteListView with a list interface; that one makes a
 * row's interface when the row is first asked for and keeps its id beside a persistent index. Rows
 * read their text, place and state from the view at each call, and turn actions into the view's
 * signals.
 */
#include "tray/NoteListView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {

// One row of the list: a button whose text is the row's accessible text. It follows its row
// while rows move, and goes invalid once the row is gone.
class NoteRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    NoteRowAccessible(NoteListView *list, const QModelIndex &index)
        : m_list(list)
        , m_index(index)
    { }

    // Either can go while a client still holds this interface: the view, which clears the
    // QPointer, or the row, which invalidates the persistent index.
    bool isValid() const override { return m_list && m_index.isValid(); }
    // A row has no QObject of its own, which is why the list registers its interface and finds it
    // again by id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text type) const override
    {
        if (!isValid() || type != QAccessible::Name)
            return {};
        return m_index.data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() is in viewport coordinates, while accessibility asks for screen ones.
        const QRect row = m_list->visualRect(m_index);
        return QRect(m_list->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.focusable = true;
        state.selectable = true;
        state.selected = m_list->selectionModel()->isSelected(m_index);
        state.focused = m_list->hasFocus() && m_list->currentIndex() == m_index;
        // A row scrolled out of the viewport is still a child of the list; it just reports itself
        // invisible.
        state.invisible = !m_list->viewport()->rect().intersects(m_list->visualRect(m_index));
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The action interface is a second base class, so the cast has to come before the pointer
        // turns into void *: it moves the address to that base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), NoteListView::deleteNoteAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        // The popover may close, and the list go, on the way.
        const QModelIndex index = m_index;
        // The names compared are the ones actionNames() gives out; another name does nothing.
        if (name == pressAction())
            Q_EMIT m_list->openRequested(index);
        else if (name == NoteListView::deleteNoteAction())
            Q_EMIT m_list->deleteRequested(index);
    }

    QModelIndex index() const { return m_index; }

private:
    QPointer<NoteListView> m_list;
    QPersistentModelIndex m_index;
};

// The list: its rows are its children, in order; scroll bars and the viewport are not.
class NoteListAccessible final : public QAccessibleWidget {
public:
    explicit NoteListAccessible(NoteListView *list)
        : QAccessibleWidget(list, QAccessible::List)
    { }

    // Registered interfaces belong to Qt's accessibility registry, so they are deleted by id, not
    // with delete.
    ~NoteListAccessible() override
    {
        for (const auto &[index, id] : m_rows)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const QAbstractItemModel *model = list()->model();
        return model ? model->rowCount() : 0;
    }

    QAccessibleInterface *child(int row) const override
    {
        const QAbstractItemModel *model = list()->model();
        const QModelIndex index = model ? model->index(row, 0) : QModelIndex();
        if (!index.isValid())
            return nullptr;
        // Clears the entries of removed rows before the search, so the cache does not keep growing
        // as notes come and go.
        forgetRowsGone();
        for (const auto &[known, id] : m_rows) {
            // The same row gives the same interface each time, so a client can tell it is the one
            // it already knows.
            if (known == index)
                return QAccessible::accessibleInterface(id);
        }
        auto *made = new NoteRowAccessible(list(), index);
        m_rows.emplace_back(QPersistentModelIndex(index), QAccessible::registerAccessibleInterface(made));
        return made;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const NoteRowAccessible *>(child);
        // The number is read from the persistent index now, so it is right after rows have moved;
        // a row that is gone gives -1.
        return row && row->isValid() ? row->index().row() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list()->indexAt(point);
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    NoteListView *list() const { return static_cast<NoteListView *>(widget()); }

    void forgetRowsGone() const
    {
        // The predicate also deletes the interface, which works because remove_if applies it
        // exactly once to each entry.
        const auto gone = std::remove_if(m_rows.begin(), m_rows.end(), [](const auto &entry) {
            if (entry.first.isValid())
                return false;
            QAccessible::deleteAccessibleInterface(entry.second);
            return true;
        });
        m_rows.erase(gone, m_rows.end());
    }

    // Each row's interface, made when first asked for; rows follow their notes as they move.
    mutable std::vector<std::pair<QPersistentModelIndex, QAccessible::Id>> m_rows;
};

QAccessibleInterface *noteListAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("NoteListView"))
        return new NoteListAccessible(static_cast<NoteListView *>(object));
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

NoteListView::NoteListView(QWidget *parent)
    : QListView(parent)
{
    // The static's initialiser runs once, so a second view does not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&noteListAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

QString NoteListView::deleteNoteAction()
{
    return tr("Delete Note");
}
