#pragma once

#include "controls/HitsEditor.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <cstdint>

class CActionTreeCtrl;
class CText;
class QKeyEvent;
class QTreeWidgetItem;

// Renaming an action in place: the editor over the selected node's label, opened by F2, by a slow second
// click on the caret's label or for a new Group, and the checks a new name passes before the action and
// the Branch actions aiming at it take it.
class CActionTreeLabelEditing : public QObject {
  public:
    explicit CActionTreeLabelEditing(CActionTreeCtrl& tree);
    ~CActionTreeLabelEditing() override;

    void Begin();
    // Renames the edited node to the editor's text; the editor stays open on a refused name unless forced.
    void End(int32_t force);
    // False for a refused name; a forced rename's refusal is shown after the command that forced it.
    bool Apply(const QString& newName, bool forced = false);
    void Close();
    // Before nodes are deleted or moved: a running rename ends (forced) and a pending slow-click rename is
    // cancelled, so that the editor never outlives the node it renames.
    void Stop();
    // Before every node goes: the editor closes without renaming and a pending rename is cancelled.
    void Cancel();
    bool IsRenaming() const;
    // Renames the single selected action; false when the name was refused.
    bool RenameSelected(const QString& newName);
    CHitsEditor& Editor() { return editor_; }
    QTreeWidgetItem* EditedNode() const { return editedNode_; }

    // A key typed at the tree while renaming goes to the editor; false for one the tree runs as usual.
    bool TakeTreeKey(QKeyEvent* event);
    // The release of a click that may be the slow second click on the caret's label: it starts the timer.
    void StartSlowClick(const QPoint& point);
    // The timer that click started (0 when none); OnTimer is its end, which begins the rename.
    int Timer() const { return timer_; }
    void OnTimer();
    // A double click came instead of a slow second click.
    void CancelSlowClick() { notCancelled_ = 0; }

    // Return or the keypad's Enter.
    static bool IsEnterKey(int key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    bool OnEditorKey(QKeyEvent* event);
    void RefuseTakenName(const QString& name, bool forced);
    void RenameBranchDestinations(const QString& oldName, const CText& newName);

    CActionTreeCtrl& tree_;
    CHitsEditor editor_;
    QTreeWidgetItem* editedNode_ = nullptr;
    int32_t notCancelled_ = 0;
    int timer_ = 0;
    // Set while a key typed at the tree is handed on to the editor.
    bool forwardingKey_ = false;
};
