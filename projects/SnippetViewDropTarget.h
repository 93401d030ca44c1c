#pragma once

// What the Snippets pane accepts dropped on its folders: its own items (moved or copied into the user's
// folders) and text from other windows and programs (a new snippet).

#include <QObject>
#include <QPoint>
#include <Qt>

class CSnippetView;
class QMimeData;
class QTreeWidgetItem;

class CSnippetViewDropTarget : public QObject {
  public:
    // Watches the view's viewport for drags.
    explicit CSnippetViewDropTarget(CSnippetView* view);

    // The effect a drop at the point (viewport coordinates) would have; IgnoreAction when none.
    Qt::DropAction OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, const QPoint& point);
    // True when something was dropped.
    bool OnDrop(const QMimeData* data, Qt::DropAction effect, const QPoint& point);
    void OnDragLeave();
    // A drag event that reached the viewport; false for other events.
    bool HandleDragEvent(QEvent* event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The folder under the point that may take a drop: a user item that is not a snippet.
    QTreeWidgetItem* TargetAt(const QPoint& point) const;
    Qt::DropAction JudgeOwnDrag(QTreeWidgetItem* target, Qt::KeyboardModifiers keys) const;
    bool DropOwnItems(QTreeWidgetItem* target, Qt::DropAction effect);
    bool DropText(QTreeWidgetItem* target, const QMimeData* data);

    CSnippetView* view_;
};
