#pragma once

#include "controls/SmartEdit.h"
#include "platform/WindowMessages.h"

#include <QPlainTextEdit>

// The SQL text of the Direct DBMS editor: a smart edit with an insert and an overwrite mode of its own
// (Insert without Shift switches; Shift+Insert pastes). In overwrite mode a typed character replaces the
// next one on its line and extends the line at its end, and Enter on any line but the last moves to the
// next line instead of splitting this one.
class CSQLEdit : public CSmartEdit {
  public:
    explicit CSQLEdit(QPlainTextEdit* field);

    bool IsInsertMode() const { return insert_ != 0; }
    void SetInsertMode(bool insert);
    // While something is dragged over the field: the caret follows the pointer (a screen point).
    void TrackDragPoint(const QPoint& screenPoint);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // True when the key was used up.
    bool OnKeyDown(QKeyEvent* event);
    bool OnOverwriteReturn();

    QPlainTextEdit* edit_;
    int32_t insert_ = 1;
};

// The field the SQL edit attaches to: it takes the drag scrolling of the trees dragging onto it.
class CSQLEditField : public QPlainTextEdit, public IMessageHandler {
  public:
    explicit CSQLEditField(QWidget* parent = nullptr);
    CSQLEdit* Edit() const { return edit_; }
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  private:
    CSQLEdit* edit_;
};
