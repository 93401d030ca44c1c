/*
 * Routes an action window's commands to the document that owns the action. The handlers registered
 * in the constructor look up owner, item and flags when they run, so the setters may be called
 * afterwards and in any order. Until SetCommandSet runs, all flags are zero and the attribute
 * commands stay disabled.
 */
#include "shell/ActionWindowDoc.h"

#include "model/QuerySpecification.h"
#include "platform/View.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ActionWindowInterface.h"

using namespace AppIds;

CActionWindowDoc::CActionWindowDoc() {
    // The attribute commands act on the owning file's current action, whichever window is active.
    for (const auto& command : CWinQueryDocument::AttributeCommands()) {
        // The member-function pointer is copied into the handler, which outlives the loop
        // variable; once the owner has closed, the command does nothing.
        OnCommand(command.id, [this, run = command.run] {
            if (CWinQueryDocument* owner = GetOwnerDocument()) (owner->*run)();
        });
        // Only ID_PUSH goes on to the check mark, which is cleared when there is no item or
        // specification.
        OnUpdate(command.id, [this, id = command.id, flag = command.flag](CommandUI& ui) {
            ui.Enable(IsFlagSet(flag) && CWinQueryDocument::HasWindowFor(flag));
            if (id != ID_PUSH) return;
            TQuerySpecification* specification = item_ ? item_->GetSpecification() : nullptr;
            ui.SetCheck(specification && specification->GetPushFlag() ? 1 : 0);
        });
    }
    OnCommand(ID_FILE_SAVE_RUN_ONLY, [this] {
        if (CWinQueryDocument* owner = GetOwnerDocument()) owner->OnSaveAsRunOnly();
    });
    OnCommand(ID_DEBUG_APPLICATION_FILE, [this] {
        if (CWinQueryDocument* owner = GetOwnerDocument()) owner->OnDebugApplicationFile();
    });
    OnUpdate(ID_DEBUG_APPLICATION_FILE, [this](CommandUI& ui) {
        ui.SetCheck(GetOwnerDocument() && GetOwnerDocument()->IsDebugOn() ? 1 : 0);
    });
    OnCommand(ID_VIEW_PROPERTIES, [this] {
        if (auto* window = dynamic_cast<IActionWindow*>(GetActionWindow())) window->ShowProperties();
    });
}

// The item is kept as a plain pointer that command updates read, so replace it here before it is
// destroyed.
void CActionWindowDoc::SetActionItem(IActionItem* item, intptr_t data) {
    item_ = item;
    data_ = data;
}

// The row is copied first: clearing the builder flag earlier would be overwritten, and the change
// stays in this document's copy.
void CActionWindowDoc::SetCommandSet(int32_t actionType) {
    flags_ = CWinQueryDocument::CommandFlagsOf(actionType);
    if (actionType == action_type::kNewRecordBuilder) flags_[CWinQueryDocument::kBuilder1] = 0;
}

View* CActionWindowDoc::GetActionWindow() const {
    return Views().isEmpty() ? nullptr : Views().first();
}

// Null without an owner, without a view of this document's own, or when the owner's view is no
// action tree.
IActionsWindow* CActionWindowDoc::OwnerTree() const {
    CWinQueryDocument* owner = GetOwnerDocument();
    return owner && GetActionWindow() ? dynamic_cast<IActionsWindow*>(owner->GetView()) : nullptr;
}

IActionItem* CActionWindowDoc::MakeActionItem(TQuerySpecification* specification) {
    IActionsWindow* tree = OwnerTree();
    return tree ? tree->ItemFromSpecification(specification) : nullptr;
}

// Without a tree the name stays as passed in.
void CActionWindowDoc::MakeUniqueActionName(QString& name) {
    if (IActionsWindow* tree = OwnerTree()) tree->MakeUniqueName(name);
}

void CActionWindowDoc::Reload() {
    for (View* view : Views())
        if (auto* window = dynamic_cast<IActionWindow*>(view)) window->UpdateEditableState(false);
}
