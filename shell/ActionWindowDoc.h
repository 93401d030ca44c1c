#pragma once

#include "shell/VessaDocument.h"
#include "shell/WinQueryDocument.h"

#include <QPointer>
#include <QString>
#include <cstdint>

class IActionItem;
class TQuerySpecification;
class View;

// The document of one action editor window or HTML window. It holds no file: it binds the window to the
// action it edits and to the application-file document that owns the action, keeps the enable states of
// the attribute commands for the action's type, and hands those commands, Save As Run-Only and Debug
// Application File to the owner.
class CActionWindowDoc : public CVessaDocument {
  public:
    CActionWindowDoc();

    void SetActionItem(IActionItem* item, intptr_t data);
    IActionItem* GetActionItem() const { return item_; }
    intptr_t GetData() const { return data_; }
    void SetOwnerDocument(CWinQueryDocument* owner) { owner_ = owner; }
    // Null when none was set or the owner has closed.
    CWinQueryDocument* GetOwnerDocument() const { return owner_.data(); }

    // The enable states of the type's row; the builder flags differ from the owner's for type 24.
    void SetCommandSet(int32_t actionType);
    const CWinQueryDocument::CommandFlags& GetCommandFlags() const { return flags_; }

    // The document's first view: its editor window.
    View* GetActionWindow() const;
    // A new item for the specification, made by the owner's action tree; null without one.
    IActionItem* MakeActionItem(TQuerySpecification* specification);
    void MakeUniqueActionName(QString& name);

    // Every view asks again whether its action may be edited.
    void Reload() override;

  private:
    bool IsFlagSet(CWinQueryDocument::CommandFlag flag) const { return flags_[flag] != 0; }
    IActionsWindow* OwnerTree() const;

    CWinQueryDocument::CommandFlags flags_{};
    IActionItem* item_ = nullptr;
    intptr_t data_ = 0;
    QPointer<CWinQueryDocument> owner_;
};
