/*
 * Links the edit control to its surroundings: permission to edit and notices of change go to the
 * parent windows as messages, while Find and Replace go to the main frame. Both dialogs get the
 * first line of the selection as find text, if there is one, and a scope naming the parent, this
 * control and the owning document.
 */
#include "editors/HTMLEditCtrl.h"

#include "platform/CommandTarget.h"
#include "platform/WindowMessages.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/services/FindServices.h"
#include "shell/services/MainWindowServices.h"

CHTMLEditCtrl::CHTMLEditCtrl(int controlId, QWidget* parent) : CTextEditWindow(parent), controlId_(controlId) {}

void CHTMLEditCtrl::SetOwningDocument(CWinQueryDocument* document) {
    owningDocument_ = document;
}

CWinQueryDocument* CHTMLEditCtrl::OwningDocument() const {
    // Null once the document has been destroyed, since the QPointer does not own it.
    return owningDocument_.data();
}

bool CHTMLEditCtrl::AskEditable() {
    return SendToParents(parentWidget(), WM_QUERY_EDITABLE, 0, 0) != 0;
}

void CHTMLEditCtrl::OnTextChanged() {
    // Every change is reported, so overtyping a character with another one marks the file modified too.
    rememberedLength_ = length();
    // With control id 5 this gives 0x03000005; the mask keeps a larger or negative id out of the
    // notice's half.
    const WPARAM notice = (WPARAM(EN_CHANGE) << 16) | WPARAM(controlId_ & 0xFFFF);
    SendWindowMessage(parentWidget(), WM_COMMAND, notice, reinterpret_cast<LPARAM>(this));
}

void CHTMLEditCtrl::InsertMetaTag() {
    if (auto* target = dynamic_cast<CommandTarget*>(parentWidget()))
        RunCommand(target, AppIds::ID_INSERT_META_TAG);
}

void CHTMLEditCtrl::OnFind() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (frame == nullptr) return;
    if (const QString text = SelectionFirstLine(); !text.isEmpty())
        frame->SetFindText(text);
    frame->OpenFindDialog(FindScope{parentWidget(), this, OwningDocument()});
}

void CHTMLEditCtrl::OnReplace() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (frame == nullptr || !AskEditable()) return;
    if (const QString text = SelectionFirstLine(); !text.isEmpty()) {
        frame->SetFindText(text);
        // Collapses the selection to its start, so the caret stands before the text just taken as
        // find text.
        SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_GETSELECTIONSTART));
        viewport()->update();
    }
    frame->OpenReplaceDialog(FindScope{parentWidget(), this, OwningDocument()});
}
