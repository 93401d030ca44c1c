/*
 * Answers questions about the focused control and runs its edit commands for QsciScintilla
 * widgets. One object without state serves them all: Handles tests the control's type, and the
 * other methods cast the control unchecked, so they may be called only with a control that Handles
 * accepts.
 */
#include "editors/TextComponentEditor.h"

#include <Qsci/qsciscintilla.h>

namespace {

class ScintillaEditor : public FocusedControl::ComponentEditor {
  public:
    bool Handles(QWidget* control) const override { return qobject_cast<QsciScintilla*>(control) != nullptr; }
    // The component takes key presses on its viewport.
    QWidget* KeyReceiver(QWidget* control) const override { return Editor(control).viewport(); }
    bool IsReadOnly(QWidget* control) const override { return Editor(control).isReadOnly(); }
    bool CanUndo(QWidget* control) const override { return Editor(control).isUndoAvailable(); }
    bool HasText(QWidget* control) const override { return Editor(control).length() > 0; }
    void Selection(QWidget* control, int* start, int* end) const override {
        // Both ends are byte positions in the component's text, start never after end, and equal
        // when nothing is selected.
        QsciScintilla& editor = Editor(control);
        *start = int(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
        *end = int(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    }
    void Undo(QWidget* control) const override { Editor(control).undo(); }
    void Cut(QWidget* control) const override { Editor(control).cut(); }
    void Copy(QWidget* control) const override { Editor(control).copy(); }
    void Paste(QWidget* control) const override { Editor(control).paste(); }
    void SelectAll(QWidget* control) const override {
        QsciScintilla& editor = Editor(control);
        editor.selectAll(true);
        editor.ensureCursorVisible();
    }

  private:
    static QsciScintilla& Editor(QWidget* control) { return *static_cast<QsciScintilla*>(control); }
};

}  // namespace

const FocusedControl::ComponentEditor& TextComponentEditor() {
    // Made at the first call and kept for later ones, so the reference stays usable after the
    // return.
    static const ScintillaEditor editor;
    return editor;
}
