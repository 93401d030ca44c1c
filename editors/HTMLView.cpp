/*
 * Shows one HTML page of an action at a time and writes it back to the action's specification.
 * LoadPage reads the property named by pageId_ and StorePage writes the buffer under the same id,
 * so both depend on pageId_, item_ and the line end found at loading. Edits arrive as change
 * notices from the control; these update the action's attribute bits and mark the file modified
 * before the text itself is stored.
 */
#include "editors/HTMLView.h"

#include <QVBoxLayout>

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "platform/OwnedDialog.h"
#include "controls/VariablesWindow.h"
#include "editors/EditorChildFrames.h"
#include "editors/HTMLEditCtrl.h"
#include "editors/resources/EditorIds.h"
#include "foundation/Text.h"
#include "model/ModelStatus.h"
#include "model/QuerySpecification.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "shell/ActionWindowDoc.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/FindServices.h"

using namespace AppIds;
using namespace EditorIds;

namespace {

struct PageInfo {
    int32_t pageId;
    ResourceId title;
    ResourceId icon;
};

// The pages' ids are the specifications' property ids of their texts.
constexpr PageInfo kPages[] = {
    {3, IDS_PAGE_RESULTS, IDI_PAGE_RESULTS},
    {4, IDS_PAGE_NO_RESULTS, IDI_PAGE_NO_RESULTS},
    {5, IDS_PAGE_ERROR, IDI_PAGE_ERROR},
    {5000, IDS_PAGE_HEADER, IDI_PAGE_HEADER},
    {5001, IDS_PAGE_FOOTER, IDI_PAGE_FOOTER},
    {5002, IDS_PAGE_NO_RESULTS, IDI_PAGE_NO_RESULTS},
    {5010, IDS_PAGE_HEADER, IDI_PAGE_HEADER},
    {5011, IDS_PAGE_FOOTER, IDI_PAGE_FOOTER},
    {5020, IDS_PAGE_HEADER, IDI_PAGE_HEADER},
    {5021, IDS_PAGE_FOOTER, IDI_PAGE_FOOTER},
    {5022, IDS_PAGE_DELETE_RESPONSE, IDI_PAGE_DELETE_RESPONSE},
    {5023, IDS_PAGE_UPDATE_RESPONSE, IDI_PAGE_UPDATE_RESPONSE},
    {5101, IDS_PAGE_HEADER, IDI_PAGE_HEADER},
    {5102, IDS_PAGE_FOOTER, IDI_PAGE_FOOTER},
    {5103, IDS_PAGE_NEW_RECORD_RESPONSE, IDI_PAGE_NEW_RECORD_RESPONSE},
};

const PageInfo* FindPage(int32_t pageId) {
    for (const PageInfo& page : kPages)
        if (page.pageId == pageId) return &page;
    return nullptr;
}

// The attribute bit that marks a present Results, No Results or Error HTML; 0 for the builders' pages.
uint16_t AttributeBitOf(int32_t pageId) {
    switch (pageId) {
        case html_page::kResults:
            return 1;
        case html_page::kNoResults:
            return 2;
        case html_page::kError:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

bool IsHtmlPage(int32_t pageId) {
    return FindPage(pageId) != nullptr;
}

ResourceId HtmlPageTitle(int32_t pageId) {
    const PageInfo* page = FindPage(pageId);
    return page != nullptr ? page->title : 0;
}

ResourceId HtmlPageIcon(int32_t pageId) {
    const PageInfo* page = FindPage(pageId);
    return page != nullptr ? page->icon : 0;
}

// The commands of the edit control, with when each can run.
class CHTMLView::TextCommands : public CommandTarget {
  public:
    explicit TextCommands(CHTMLView& view) {
        CHTMLEditCtrl* edit = view.editCtrl_;
        OnCommand(ID_EDIT_COPY, [edit] { edit->copy(); });
        OnCommand(ID_EDIT_CUT, [edit] { edit->EditCut(); });
        OnCommand(ID_EDIT_CLEAR, [edit] { edit->EditDelete(); });
        OnCommand(ID_EDIT_PASTE, [edit] { edit->EditPaste(); });
        OnCommand(ID_EDIT_UNDO, [edit] { edit->EditUndo(); });
        OnCommand(ID_EDIT_REDO, [edit] { edit->EditRedo(); });
        OnCommand(ID_EDIT_SELECT_ALL, [edit] { edit->selectAll(); });
        OnCommand(ID_EDIT_FIND, [edit] { edit->OnFind(); });
        OnCommand(ID_EDIT_REPLACE, [edit] { edit->OnReplace(); });
        // Goes to the view, not the control: the control's own InsertMetaTag runs this same
        // command on its parent, so both ways end in the view's dialog.
        OnCommand(ID_INSERT_META_TAG, [&view] { view.InsertMetaTag(); });
        for (CommandId id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_CLEAR})
            OnUpdate(id, [edit](CommandUI& ui) { ui.Enable(edit->hasSelectedText()); });
        OnUpdate(ID_EDIT_PASTE, [edit](CommandUI& ui) { ui.Enable(edit->CanPasteText()); });
        OnUpdate(ID_EDIT_UNDO, [edit](CommandUI& ui) { ui.Enable(edit->CanUndoChanges()); });
        OnUpdate(ID_EDIT_REDO, [edit](CommandUI& ui) { ui.Enable(edit->CanRedoChanges()); });
        OnUpdate(ID_EDIT_SELECT_ALL, [edit](CommandUI& ui) { ui.Enable(edit->length() > 0); });
        for (CommandId id : {ID_EDIT_FIND, ID_EDIT_REPLACE})
            OnUpdate(id, [](CommandUI& ui) { ui.Enable(GetFindDialogs() != nullptr); });
        OnUpdate(ID_INSERT_META_TAG, [edit](CommandUI& ui) { ui.Enable(!edit->isReadOnly()); });
    }
};

// Members are initialized in declaration order, so editCtrl_ must stay declared ahead of
// textCommands_, whose constructor copies the control's pointer into its handlers.
CHTMLView::CHTMLView()
    : CActionWindow(IDD_HTML_VIEW),
      editCtrl_(new CHTMLEditCtrl(IDC_HTML_EDIT, this)),
      textCommands_(std::make_unique<TextCommands>(*this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editCtrl_);
    setFocusProxy(editCtrl_);
}

// Defined here because destroying the unique_ptr needs the complete TextCommands type.
CHTMLView::~CHTMLView() = default;

bool CHTMLView::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    return textCommands_->OnCmdMsg(id, pass, ui) || CActionWindow::OnCmdMsg(id, pass, ui);
}

void CHTMLView::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    editCtrl_->InitializeColoring(editCtrl_);
    editCtrl_->RefreshScrollWidth();
}

void CHTMLView::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    editCtrl_->RefreshScrollWidth();
}

// Points the view at a page of another action. The text on show is replaced without being stored,
// so a caller that wants pending edits kept runs SaveAction first.
void CHTMLView::SetPage(int32_t pageId, CActionItem* item, CWinQueryDocument* document) {
    pageId_ = pageId;
    item_ = item;
    document_ = document;
    SetOwnerDocument(document);
    if (auto* own = dynamic_cast<CActionWindowDoc*>(GetDocument())) own->SetActionItem(item, 0);
    editCtrl_->SetOwningDocument(document);
    LoadPage();
}

void CHTMLView::SwitchPage(int32_t pageId) {
    // Loading the same page again would replace unsaved edits with the stored text.
    if (pageId == pageId_) return;
    // Has to come before pageId_ changes, since StorePage writes the buffer under the current id.
    StorePage();
    pageId_ = pageId;
    LoadPage();
}

void CHTMLView::LoadPage() {
    CText text;
    TQuerySpecification* specification = item_ != nullptr ? item_->GetSpecification() : nullptr;
    // No action, an id outside the table and a failed read all show an empty page; the assignment
    // drops whatever a failed read left in the text.
    if (specification == nullptr || !IsHtmlPage(pageId_) || specification->GetProperty(text, pageId_, 0) != 0)
        text = CText();
    // Shown with CR LF line ends, the form find counts its offsets in; stored texts end lines with CR.
    storedLineEnd_ = StoredLineEnd(text, QStringLiteral("\r"));
    // A stored text of a, CR, b is shown as a, CR, LF, b, so its b sits at offset 3 in the control
    // but at offset 2 in the store.
    const QString shown = WidgetToCrLf(TextToString(text));
    loaded_ = 1;
    editCtrl_->SetEncoding(EncodingOf(text));
    editCtrl_->SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, long(QsciScintillaBase::SC_EOL_CRLF));
    editCtrl_->SetWholeText(shown);
    editCtrl_->SetRememberedLength(editCtrl_->length());
    // The starting point for UpdateHtmlAttribute, which compares later lengths with it to notice a
    // page becoming empty or filled.
    hasText_ = shown.isEmpty() ? 0 : 1;
}

void CHTMLView::StorePage() {
    TQuerySpecification* specification = item_ != nullptr ? item_->GetSpecification() : nullptr;
    // An unedited text stays as stored, byte for byte.
    if (specification == nullptr || !IsHtmlPage(pageId_) || !editCtrl_->IsBufferModified()) return;
    CText text;
    // The control refuses what the text's encoding cannot hold, so this conversion succeeds.
    CStringToText(WidgetToLineEnd(editCtrl_->text(), storedLineEnd_), text, editCtrl_->Encoding());
    // A refused text stays unsaved in the window, and the user learns that the action did not take it.
    if (specification->SetProperty(text, pageId_, 0) != model_status::kOk) {
        NoticeFor(this, IDS_PAGE_NOT_STORED, MB_ICONSTOP, {LoadResourceString(HtmlPageTitle(pageId_))});
        return;
    }
    // Clears the modified state, so a further StorePage leaves the specification alone until the
    // next edit.
    editCtrl_->SetSavePoint();
}

int32_t CHTMLView::SaveAction() {
    StorePage();
    return 0;
}

// Keeps the action's attribute bit in step with the control while the user types. It acts when the
// page becomes empty or stops being empty, so ordinary typing neither touches the bits nor
// refreshes the tree.
void CHTMLView::UpdateHtmlAttribute() {
    if (item_ == nullptr) return;
    const int32_t hasText = editCtrl_->length() > 0 ? 1 : 0;
    if (hasText == hasText_) return;
    hasText_ = hasText;
    const uint16_t bit = AttributeBitOf(pageId_);
    if (bit == 0) return;
    const uint16_t bits = item_->GetAttributeBits();
    // With bits 5 (Results and Error present), emptying the Error page gives 5 & ~4 = 1, and
    // typing into an empty No Results page gives 5 | 2 = 7.
    item_->SetAttributeBits(hasText ? uint16_t(bits | bit) : uint16_t(bits & ~bit));
    if (CActionTreeCtrl* tree = item_->GetTreeControl()) tree->RefreshAttributes(item_);
}

void CHTMLView::ShowProperties() {
    if (auto* frame = dynamic_cast<CMDIChildHTMLWnd*>(ParentFrame())) frame->OnProperties();
}

void CHTMLView::RefreshPropertiesBar() {
    if (auto* frame = dynamic_cast<CMDIChildHTMLWnd*>(ParentFrame())) frame->RefreshPropertiesBar();
}

void CHTMLView::OnActivateView(bool activate, View* activated, View* deactivated) {
    CActionWindow::OnActivateView(activate, activated, deactivated);
    if (activate && document_) document_->SetCurrentItem(item_);
}

bool CHTMLView::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    // Both halves of wParam must match: another control's change, or another notice from this
    // control, goes on to the base class.
    if (message == WM_COMMAND && (wParam & 0xFFFF) == IDC_HTML_EDIT && (wParam >> 16) == EN_CHANGE) {
        UpdateHtmlAttribute();
        if (document_) document_->SetModified(true);
        return true;
    }
    return CActionWindow::OnWindowMessage(message, wParam, lParam, answer);
}

void CHTMLView::ShowFoundRange(int start, int length) {
    editCtrl_->setFocus();
    // Start 10 with length 4 selects 10 to 14, and a length of -1 just places the caret at 10. The
    // clamp matters because Scintilla takes a negative end position as the end of the text.
    editCtrl_->SendScintilla(QsciScintillaBase::SCI_SETSEL, long(start), long(start + std::max(length, 0)));
}

void CHTMLView::InsertText(const QString& text) {
    editCtrl_->ReplaceSelectionChecked(text);
}

bool CHTMLView::InsertSnippetText(const QString& text) {
    return editCtrl_->InsertSnippetText(text);
}

void CHTMLView::OnOptionsChanged() {
    editCtrl_->LoadTextOptions(true);
}

void CHTMLView::InsertMetaTag() {
    // Permission is asked before the dialog opens, so the user does not choose a tag in vain. An
    // answer of 1 clears the flag and later calls skip the question; a refusal leaves it set, so
    // the next call asks again.
    if (askEditability_ != 0) {
        if (SendWindowMessage(this, WM_QUERY_EDITABLE, 0, 0) != 1) return;
        askEditability_ = 0;
    }
    COwnedDialog<CVariablesWindow> dialog(this);
    // The action list comes from the document's first view, when that is an actions window;
    // otherwise the dialog still opens, without a list set here.
    if (document_ && !document_->Views().isEmpty())
        if (auto* tree = dynamic_cast<IActionsWindow*>(document_->Views().first()))
            dialog->SetActionList(tree->GetActionItems());
    if (dialog.Accepted()) InsertText(dialog->GetMetaTagText());
}
