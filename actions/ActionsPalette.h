#pragma once

#include "actions/ActionItem.h"
#include "shell/Toolbars.h"
#include "shell/services/ActionTreeServices.h"

#include <QPoint>
#include <memory>
#include <vector>

class QLabel;

// The "Actions" toolbar: the selection tool and one button per action type. Clicking a type's button
// makes it the current tool (its command does that); dragging it onto an action tree drops a new action
// of the type there. The palette keeps one prototype item per type, named after the type, and drops
// copies of it.
class CActionsPalette : public CFixedToolbar, public IActionsPalette {
  public:
    CActionsPalette(const QString& title, QWidget* parent);
    ~CActionsPalette() override;

    // The prototype of a tool command 32821 to 32844; null for any other id.
    CActionItem* GetPrototype(int32_t commandId) const override;

    // The mouse protocol on a button, with points in palette coordinates. The button is the index of the
    // pressed button: 0 the selection tool, 1 to 24 the action types.
    void OnLButtonDown(int button, Qt::KeyboardModifiers keys);
    void OnMouseMove(const QPoint& point);
    // True when the release ended a drag (the button is then not clicked).
    bool OnLButtonUp(const QPoint& point, Qt::KeyboardModifiers keys);

    int PressedButton() const { return pressedButton_; }
    bool IsCaptured() const { return captured_; }
    bool IsDragging() const { return dragging_; }

  protected:
    void actionEvent(QActionEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BeginDrag(const QPoint& point);
    void MoveDragImage();
    void EndDrag();
    void Drop(const QPoint& point, Qt::KeyboardModifiers keys);
    // The window under a palette point, and the message sent there up its parents.
    QWidget* WindowAt(const QPoint& point) const;
    void SendToWindowAt(const QPoint& point, uint32_t message, bool withPoint) const;

    std::vector<std::unique_ptr<CActionItem>> prototypes_;
    int pressedButton_ = 0;
    bool captured_ = false;
    bool dragging_ = false;
    QPoint lastPoint_;
    QLabel* dragImage_ = nullptr;
    bool dragCursorSet_ = false;
};
