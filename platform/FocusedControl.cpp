/*
 * Gives edit and list operations one interface over different kinds of widget. Each function tries
 * the control as a line edit, a rich or plain text edit, or an editor of the registered component,
 * and answers with a neutral value or does nothing when none fits. The list functions instead go
 * through the item view's model and selection. SetComponentEditor must run before the component's
 * controls are recognised, and all calls share that one registration.
 */
#include "platform/FocusedControl.h"

#include "platform/CommandTarget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTreeView>

namespace FocusedControl {

namespace {

// Not owned: the registered object must stay alive until it is replaced or reset to null.
const ComponentEditor* componentEditor = nullptr;

// The component's editor when the control is one of its editors.
const ComponentEditor* AsComponentEditor(QWidget* control) {
    return componentEditor != nullptr && componentEditor->Handles(control) ? componentEditor : nullptr;
}

QLineEdit* AsLineEdit(QWidget* control) {
    // Null for a combo box that is not editable, so such a box does not count as an edit.
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

// The widget that receives key presses for a control: item views and text edits take them on themselves,
// the text-editing component on its viewport.
QWidget* KeyReceiver(QWidget* control) {
    if (const ComponentEditor* editor = AsComponentEditor(control)) return editor->KeyReceiver(control);
    return control;
}

// Counts the rows below parent, with all their descendants when recurse is set: two top rows, one
// of them with three children, give 5. Children are looked up under column 0 only.
int CountItems(const QAbstractItemModel* model, const QModelIndex& parent, bool recurse) {
    int rows = model->rowCount(parent);
    int count = rows;
    if (recurse)
        for (int row = 0; row < rows; ++row) count += CountItems(model, model->index(row, 0, parent), true);
    return count;
}

}  // namespace

void SetComponentEditor(const ComponentEditor* editor) {
    componentEditor = editor;
}

bool IsEdit(QWidget* control) {
    return AsLineEdit(control) || qobject_cast<QTextEdit*>(control) ||
           qobject_cast<QPlainTextEdit*>(control) || AsComponentEditor(control) != nullptr;
}

// False also for a control that is no edit at all, so IsEdit is needed to tell that apart from a
// writable one.
bool IsReadOnly(QWidget* control) {
    if (auto* line = AsLineEdit(control)) return line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(control)) return text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->isReadOnly();
    if (const ComponentEditor* editor = AsComponentEditor(control)) return editor->IsReadOnly(control);
    return false;
}

bool CanUndo(QWidget* control) {
    if (auto* line = AsLineEdit(control)) return line->isUndoAvailable();
    if (auto* text = qobject_cast<QTextEdit*>(control)) return text->document()->isUndoAvailable();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->document()->isUndoAvailable();
    if (const ComponentEditor* editor = AsComponentEditor(control)) return editor->CanUndo(control);
    return false;
}

bool HasText(QWidget* control) {
    if (auto* line = AsLineEdit(control)) return !line->text().isEmpty();
    if (auto* text = qobject_cast<QTextEdit*>(control)) return !text->document()->isEmpty();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return !plain->document()->isEmpty();
    if (const ComponentEditor* editor = AsComponentEditor(control)) return editor->HasText(control);
    return false;
}

// Without a selection a line edit gives 0 and 0, because its selectionStart would be -1, while the
// text edits give the cursor position twice.
void Selection(QWidget* control, int* start, int* end) {
    *start = *end = 0;
    if (auto* line = AsLineEdit(control)) {
        if (line->hasSelectedText()) {
            *start = line->selectionStart();
            *end = line->selectionEnd();
        }
    } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
        *start = text->textCursor().selectionStart();
        *end = text->textCursor().selectionEnd();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        *start = plain->textCursor().selectionStart();
        *end = plain->textCursor().selectionEnd();
    } else if (const ComponentEditor* editor = AsComponentEditor(control)) {
        editor->Selection(control, start, end);
    }
}

void Undo(QWidget* control) {
    if (auto* line = AsLineEdit(control)) line->undo();
    if (auto* text = qobject_cast<QTextEdit*>(control)) text->undo();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->undo();
    if (const ComponentEditor* editor = AsComponentEditor(control)) editor->Undo(control);
}

void Cut(QWidget* control) {
    if (auto* line = AsLineEdit(control)) line->cut();
    if (auto* text = qobject_cast<QTextEdit*>(control)) text->cut();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->cut();
    if (const ComponentEditor* editor = AsComponentEditor(control)) editor->Cut(control);
}

void Copy(QWidget* control) {
    if (auto* line = AsLineEdit(control)) line->copy();
    if (auto* text = qobject_cast<QTextEdit*>(control)) text->copy();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->copy();
    if (const ComponentEditor* editor = AsComponentEditor(control)) editor->Copy(control);
}

void Paste(QWidget* control) {
    if (auto* line = AsLineEdit(control)) line->paste();
    if (auto* text = qobject_cast<QTextEdit*>(control)) text->paste();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->paste();
    if (const ComponentEditor* editor = AsComponentEditor(control)) editor->Paste(control);
}

void SelectAll(QWidget* control) {
    if (auto* line = AsLineEdit(control)) line->selectAll();
    if (auto* text = qobject_cast<QTextEdit*>(control)) {
        text->selectAll();
        // Selecting all leaves the cursor at the end of the text, so this scrolls there.
        text->ensureCursorVisible();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->selectAll();
        plain->ensureCursorVisible();
    }
    if (const ComponentEditor* editor = AsComponentEditor(control)) editor->SelectAll(control);
    // A count of 0 or more marks a view that allows several selected rows; single-selection views
    // are left as they are.
    if (auto* view = qobject_cast<QAbstractItemView*>(control); view && ListSelectionCount(view) >= 0)
        view->selectAll();
}

void PressDeleteKey(QWidget* control) {
    // The press may ask a question under which the control's window closes.
    const QPointer<QWidget> receiver = KeyReceiver(control);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    // Delivered synchronously, which is why the events can live on the stack.
    QApplication::sendEvent(receiver, &press);
    // The pointer turns null if the press destroyed the widget, and the release is then dropped.
    if (receiver != nullptr) QApplication::sendEvent(receiver, &release);
}

// Returns -1 for a control that is no multiple-selection view, which differs from 0, a view that
// allows several rows but has none selected. SelectAll relies on this difference.
int ListSelectionCount(QWidget* control) {
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view || !view->selectionModel()) return -1;
    switch (view->selectionMode()) {
        case QAbstractItemView::MultiSelection:
        case QAbstractItemView::ExtendedSelection:
        case QAbstractItemView::ContiguousSelection:
            // selectedRows counts a row only when all its columns are selected.
            return int(view->selectionModel()->selectedRows().size());
        default:
            return -1;
    }
}

int ListItemCount(QWidget* control) {
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view || !view->model()) return 0;
    // Starts at the view's root index, so rows outside the shown branch are not counted; only tree
    // views include nested rows.
    return CountItems(view->model(), view->rootIndex(), qobject_cast<QTreeView*>(view) != nullptr);
}

// Works in every selection mode: a single-selection list with one chosen row gives 1 here but -1
// from ListSelectionCount.
int SelectedItemCount(QWidget* control) {
    auto* view = qobject_cast<QAbstractItemView*>(control);
    return view && view->selectionModel() ? int(view->selectionModel()->selectedRows().size()) : 0;
}

int ListCurrentIndex(QWidget* control) {
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view || !view->currentIndex().isValid()) return -1;
    // The row is relative to the item's parent, so in a tree items under different parents can
    // give the same number.
    return view->currentIndex().row();
}

// Prefers the control itself, then the first direct child object that is a command target. The
// control must not be null, since its children are read without a check.
CommandTarget* CommandTargetOf(QWidget* control) {
    if (auto* target = dynamic_cast<CommandTarget*>(control)) return target;
    for (QObject* child : control->children()) {
        // Child widgets are passed over, even those that are command targets themselves.
        if (child->isWidgetType()) continue;
        if (auto* target = dynamic_cast<CommandTarget*>(child)) return target;
    }
    return nullptr;
}

}  // namespace FocusedControl
