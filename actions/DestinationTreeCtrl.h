#pragma once

#include "actions/ActionWindow.h"
#include "controls/DragTreeCtrl.h"

#include <QString>

// The actions of a Branch destination file as a tree to choose the destination from. Nodes cannot be
// dragged; the Branch action's own node (and what lies under it) cannot be chosen; the selection follows
// the window's editable state.
class CDestinationTreeCtrl : public CDragTreeCtrl {
  public:
    explicit CDestinationTreeCtrl(QWidget* parent = nullptr);

    // The node of this name is disabled by the next Fill; empty for none.
    QString nameToDisable;

    // A root with the text, and one node per item under the node named as its parent.
    void Fill(const QString& rootText, const ActionItemList& items);
    // Selects the node of the name (ignoring case); false, with no selection, when there is none.
    bool SelectDestination(const QString& name);
    // The selected node's text when it may be chosen, else the last chosen name.
    QString GetDestinationName() const;
    QTreeWidgetItem* FindNode(const QString& name) const;
    static bool IsSelectable(const QTreeWidgetItem* node);

    void OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnRButtonUp(const QPoint& point) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool IsWindowEditable();
    void OnSelectionChanged();

    bool clickedSelected_ = false;
    bool pressed_ = false;
    bool filling_ = false;
    QTreeWidgetItem* root_ = nullptr;
    QString chosenName_;
};
