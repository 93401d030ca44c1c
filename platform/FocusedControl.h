#pragma once

// The questions the main frame asks the control that has the keyboard focus, and the edit operations it
// applies to it, answered for the edit, list and tree widgets of Qt and for the text-editing component.
// Windows of other kinds answer as a control that knows none of these questions: 0, false or nothing.
// Whether a window is an edit control is known from its type; asking never changes the control.

class CommandTarget;
class QWidget;

namespace FocusedControl {

// Edit controls: line and text edits, the text-editing component, the edit field of an editable combo box.
bool IsEdit(QWidget* control);
bool IsReadOnly(QWidget* control);
bool CanUndo(QWidget* control);
bool HasText(QWidget* control);
// Selection as character offsets; start == end when nothing is selected.
void Selection(QWidget* control, int* start, int* end);

void Undo(QWidget* control);
void Cut(QWidget* control);
void Copy(QWidget* control);
void Paste(QWidget* control);
// Selects all the text of an edit control, or every item of a list or tree that allows several.
void SelectAll(QWidget* control);
// Delivers a press of the Delete key, as if the user typed it.
void PressDeleteKey(QWidget* control);

// Lists and trees (item views): the number of selected items, -1 for views that allow only one selection
// (and for windows that are not lists, so that no selection count question ever looks positive there).
int ListSelectionCount(QWidget* control);
int ListItemCount(QWidget* control);
// The number of selected items whatever the selection mode; 0 for windows that are not lists.
int SelectedItemCount(QWidget* control);
// The current item's row, -1 when none.
int ListCurrentIndex(QWidget* control);

// The text-editing component's editor, which the platform does not link: the module that shows it hands
// over how to ask and drive it once it is loaded (no such editor exists before).
class ComponentEditor {
  public:
    // Whether the control is one of the component's editors; the rest is asked of those only.
    virtual bool Handles(QWidget* control) const = 0;
    // The widget that receives the editor's key presses.
    virtual QWidget* KeyReceiver(QWidget* control) const = 0;
    virtual bool IsReadOnly(QWidget* control) const = 0;
    virtual bool CanUndo(QWidget* control) const = 0;
    virtual bool HasText(QWidget* control) const = 0;
    virtual void Selection(QWidget* control, int* start, int* end) const = 0;
    virtual void Undo(QWidget* control) const = 0;
    virtual void Cut(QWidget* control) const = 0;
    virtual void Copy(QWidget* control) const = 0;
    virtual void Paste(QWidget* control) const = 0;
    virtual void SelectAll(QWidget* control) const = 0;

  protected:
    ~ComponentEditor() = default;
};

// Null (the default) removes it.
void SetComponentEditor(const ComponentEditor* editor);

// The command target of a control: the widget itself, or an object attached to it (a child that is no
// widget, such as the helper that gives an edit its commands); null when it has none.
CommandTarget* CommandTargetOf(QWidget* control);

}  // namespace FocusedControl
