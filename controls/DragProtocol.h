#pragma once

// What the dragging lists share: points packed into a message, the window under a point, the dotted
// feedback that follows the pointer, insertion marks and the posting of dragged columns.
//
// Drags inside the program grab the mouse and tell the windows under the pointer with private messages;
// feedback is drawn on overlays that are shown and hidden, so nothing depends on drawing twice to erase.

#include "platform/WindowMessages.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class CDataSourceDragList;
class CDSPref;

// A screen point in a message's lParam: x in the low, y in the high 16 bits, each signed.
LPARAM PackScreenPoint(const QPoint& screenPoint);
QPoint UnpackScreenPoint(LPARAM packed);

// The window under a screen point: the scroll area rather than its viewport, null over none.
QWidget* WindowAtScreenPoint(const QPoint& screenPoint);

// Tell the window under a point of a dragging list's viewport that the drag moves over it or leaves it,
// and ask it to scroll (true when it did).
void SendDragOver(const QWidget* viewport, const QPoint& point);
void SendDragLeave(const QWidget* viewport, const QPoint& point);
bool SendDragScroll(const QWidget* viewport, const QPoint& point);

// Answers the messages of a drag passing over a drop target (moving over it, leaving it, asking it to
// scroll) with the target's handlers; false for any other message.
template <typename DropTarget>
bool AnswerDragMessage(DropTarget& target, uint32_t message, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_DRAG_OVER_POINT:
            answer = target.OnDragOverPoint(lParam);
            return true;
        case WM_DRAG_LEAVE:
            answer = target.OnDragLeave();
            return true;
        case WM_DRAG_AUTOSCROLL:
            answer = target.OnDragAutoScroll(lParam);
            return true;
        default:
            return false;
    }
}

// Posts a drop message up from the target: once the current event is done, every window from the target up
// to the main window gets the message in turn, with the payload's address in lParam (0 without one). The
// payload lives until the last of those handlers has returned, also when a handler asks a question and the
// event loop runs meanwhile; a window closed before its turn is skipped.
void PostDrop(QWidget* target, uint32_t message, std::shared_ptr<void> payload);

template <typename Payload>
void PostDrop(QWidget* target, uint32_t message, std::unique_ptr<Payload> payload) {
    PostDrop(target, message, std::shared_ptr<void>(std::move(payload)));
}

// The drop of dragged columns (WM_COLUMNS_DROP unless given).
void PostColumnsDrop(QWidget* target, std::unique_ptr<CDataSourceDragList> payload,
                     uint32_t message = WM_COLUMNS_DROP);

// Whether a list of the data source named `name` takes columns of `source`: another data source is refused
// with 61336; an empty name takes the dropped one. On success the browser selects the data source.
bool CheckDropDataSource(QWidget* list, QString& name, const CDSPref* source);

// A transparent layer over a window that draws dotted (or solid black) rectangles; it lets the mouse
// through.
class CDragOverlay : public QWidget {
  public:
    explicit CDragOverlay(QWidget* host, bool solid = false);
    // Shows the rectangles (host coordinates) over the host; an empty list hides the layer.
    void ShowRects(const QList<QRect>& rects);
    const QList<QRect>& Rects() const { return rects_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QList<QRect> rects_;
    bool solid_;
};

// The black frame, 2 pixels outside the control, drawn on its parent while the control has the focus;
// inside the parent's client area when asked. Nothing without a parent.
void DrawFrameOnParent(QWidget* control, bool keepInsideParent = false);
void EraseFrameOnParent(QWidget* control);
bool IsFrameDrawnOnParent(const QWidget* control);

// An insertion mark drawn over a list's viewport: two nested dotted rectangles.
class CInsertionMark {
  public:
    // Shows the mark for the rectangle of the viewport (2 pixels high); an empty rectangle hides it.
    void Draw(QWidget* viewport, const QRect& mark);
    void Erase();
    bool IsDrawn() const;
    QRect Mark() const { return mark_; }

  private:
    QPointer<CDragOverlay> overlay_;
    QRect mark_;
};

// The dotted rectangle dragged along with the pointer, in the owner's client coordinates. It is drawn over
// the main window (wide) or over the owner's parent; with several rows dragged, three copies offset by
// (3, -3) each.
class CDragFocusRect : public QRect {
  public:
    CDragFocusRect();
    virtual ~CDragFocusRect();

    void Begin(const QPoint& point, QWidget* owner);
    // Offsets the rectangle by the movement since the last point and draws it there.
    void MoveTo(const QPoint& point);
    void End();
    void Draw();
    void Erase();
    bool IsDrawn() const;
    QWidget* Owner() const { return owner_; }

    // How many copies are drawn: 1, or 3 for several dragged rows.
    int32_t copies = 1;
    int32_t wide = 1;
    QPoint referencePoint;

  private:
    QWidget* Host() const;

    QPointer<QWidget> owner_;
    QPointer<CDragOverlay> overlay_;
};
