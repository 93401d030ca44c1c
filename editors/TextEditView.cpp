/*
 * Shows a text document in a Scintilla-based editor and routes edit, find, print and help commands
 * to it. The document holds the file's bytes only until the view takes them; from then on the text
 * lives in the editor. The bytes arrive either during the initial update or, when the file is read
 * in the background, through a later update hint, and a reading page stands in for the editor
 * until then. Edits pass through CanEdit, which asks the document for permission first. The title
 * carries a " *" mark that is recomputed on text changes and on the document's read and save
 * hints.
 */
#include "editors/TextEditView.h"

#include <Qsci/qsciprinter.h>

#include <QMdiArea>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QVBoxLayout>
#include <algorithm>

#include "actions/ActionsReadingPage.h"
#include "actions/resources/ActionIds.h"
#include "platform/OwnedDialog.h"
#include "controls/VariablesWindow.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditWindow.h"
#include "editors/resources/EditorIds.h"
#include "platform/CommandActions.h"
#include "platform/MdiChildFrame.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "shell/resources/AppIds.h"
#include "shell/services/FindServices.h"
#include "shell/services/MainWindowServices.h"

using namespace AppIds;

// The editor with its hooks tied back to the view, which knows the document. The view is also its
// Qt parent, so the reference stays valid for as long as the editor is in use.
class CTextEditView::EditWindow : public CTextEditWindow {
  public:
    explicit EditWindow(CTextEditView& view) : CTextEditWindow(&view), view_(view) {}

  protected:
    bool AskEditable() override { return view_.CanEdit(); }
    void OnTextChanged() override { view_.OnTextChanged(); }
    void InsertMetaTag() override { view_.InsertMetaTag(); }
    bool OffersPlaceholder() const override {
        const CTextEditDocument* document = view_.GetTextDocument();
        return document != nullptr && document->GetBoundObject() != nullptr;
    }
    // Commands go to the pane being worked in.
    void focusInEvent(QFocusEvent* event) override {
        CTextEditWindow::focusInEvent(event);
        if (MdiChildFrame* frame = view_.ParentFrame()) frame->SetActiveView(&view_);
    }

  private:
    CTextEditView& view_;
};

CTextEditView::CTextEditView() : editor_(new EditWindow(*this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_);
    // Focus given to the view lands in the editor, whose focusInEvent then makes this pane the
    // frame's active view.
    setFocusProxy(editor_);
    RegisterCommands();
}

CTextEditView::~CTextEditView() = default;

// Null both without a document and with one of another type, so callers test the result before
// using it.
CTextEditDocument* CTextEditView::GetTextDocument() const {
    return dynamic_cast<CTextEditDocument*>(GetDocument());
}

void CTextEditView::RegisterCommands() {
    OnCommand(ID_EDIT_CUT, [this] { editor_->EditCut(); });
    OnCommand(ID_EDIT_COPY, [this] { editor_->copy(); });
    OnCommand(ID_EDIT_PASTE, [this] { editor_->EditPaste(); });
    OnCommand(ID_EDIT_CLEAR, [this] { editor_->EditDelete(); });
    OnCommand(ID_EDIT_UNDO, [this] { editor_->EditUndo(); });
    OnCommand(ID_EDIT_REDO, [this] { editor_->EditRedo(); });
    OnCommand(ID_EDIT_SELECT_ALL, [this] { editor_->selectAll(); });
    OnCommand(ID_EDIT_FIND, [this] { OnFind(); });
    OnCommand(ID_EDIT_REPLACE, [this] { OnReplace(); });
    OnCommand(ID_INSERT_META_TAG, [this] { InsertMetaTag(); });
    OnCommand(ID_INSERT_PLACEHOLDER, [this] { editor_->InsertPlaceholder(); });
    OnCommand(EditorIds::ID_FILE_PRINT, [this] { OnPrint(true); });
    OnCommand(EditorIds::ID_FILE_PRINT_DIRECT, [this] { OnPrint(false); });
    OnCommand(EditorIds::ID_FILE_PRINT_PREVIEW, [this] { OnPrintPreview(); });
    for (CommandId id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR})
        CommandTarget::OnUpdate(id, [this](CommandUI& ui) { ui.Enable(editor_->hasSelectedText()); });
    CommandTarget::OnUpdate(ID_EDIT_PASTE, [this](CommandUI& ui) { ui.Enable(editor_->CanPasteText()); });
    CommandTarget::OnUpdate(ID_EDIT_UNDO, [this](CommandUI& ui) { ui.Enable(editor_->CanUndoChanges()); });
    CommandTarget::OnUpdate(ID_EDIT_REDO, [this](CommandUI& ui) { ui.Enable(editor_->CanRedoChanges()); });
    CommandTarget::OnUpdate(ID_EDIT_SELECT_ALL, [this](CommandUI& ui) { ui.Enable(editor_->length() > 0); });
    // The text itself is searched, whatever project is open.
    for (CommandId id : {ID_EDIT_FIND, ID_EDIT_REPLACE})
        CommandTarget::OnUpdate(id, [](CommandUI& ui) { ui.Enable(GetFindDialogs() != nullptr); });
    CommandTarget::OnUpdate(ID_INSERT_PLACEHOLDER, [this](CommandUI& ui) {
        CTextEditDocument* document = GetTextDocument();
        ui.Enable(document != nullptr && document->GetBoundObject() != nullptr);
    });
}

// The bytes can be taken only once, so a second pane must share the first pane's text instead of
// asking the document for it. For the first pane Editor() returns its own editor, which is why it
// is compared with editor_. A file still being read gets the reading page, and its text follows
// with kHintFileRead.
void CTextEditView::OnInitialUpdate() {
    CTextEditDocument* document = GetTextDocument();
    if (document != nullptr) {
        // A further pane of a split window shows the text of the first.
        if (CTextEditWindow* shown = document->Editor(); shown != nullptr && shown != editor_) {
            editor_->ShareTextOf(*shown);
        } else if (document->IsReading()) {
            ShowReading(*document);
        } else {
            ShowReadText(*document);
        }
        if (IMainWindowServices* frame = GetMainWindowServices())
            frame->NotifyProjectTextViewOpened(document->PathName(), this);
    }
    InitializeColoring(editor_);
    editor_->RefreshScrollWidth();
    UpdateModifiedTitle();
}

// The editor is hidden and read-only while the read runs; ShowReadText undoes both. The page asks
// for the progress through the callback, which answers 0 when the view has no document.
void CTextEditView::ShowReading(CTextEditDocument& document) {
    readingPage_ = CActionsReadingPage::ClosingDocumentOnStop(document, this);
    layout()->addWidget(readingPage_);
    editor_->hide();
    editor_->setReadOnly(true);
    readingPage_->FollowStep(LoadResourceString(ActionIds::IDS_READING_FILE).arg(document.Title()), [this] {
        const CTextEditDocument* open = GetTextDocument();
        return open != nullptr ? open->ReadPermille() : 0;
    });
}

// Serves both ways of opening. Without a reading page the text was ready at the initial update and
// the work ends after the read-only state is set; with one, the page gives way to the editor.
void CTextEditView::ShowReadText(CTextEditDocument& document) {
    editor_->SetFileBytes(document.TakeLoadedBytes());
    editor_->setReadOnly(document.IsFileReadOnly());
    if (readingPage_ == nullptr) return;
    // The member is cleared before the page is deleted, so a later call finds no page and leaves
    // visibility and focus alone.
    delete std::exchange(readingPage_, nullptr);
    editor_->show();
    // The window the user works in takes the text's caret; another window keeps the focus.
    MdiFrameWindow* main = MainMdiFrame();
    if (main != nullptr && ParentFrame() != nullptr && main->MdiArea()->activeSubWindow() == ParentFrame())
        editor_->setFocus();
}

void CTextEditView::OnUpdate(View* sender, intptr_t hint) {
    View::OnUpdate(sender, hint);
    CTextEditDocument* document = GetTextDocument();
    if (hint == CTextEditDocument::kHintFileRead && document != nullptr) {
        ShowReadText(*document);
        editor_->RefreshScrollWidth();
        UpdateModifiedTitle();
    } else if (hint == CTextEditDocument::kHintTextReloaded) {
        // The pending flag is cleared by the first view that asks, so one pane loads the new bytes
        // and the others only follow its encoding. The same hint is sent after a save, finished or
        // failed, with no reload pending: then the text stays untouched and just the encoding,
        // scroll width and title are refreshed.
        if (document != nullptr && document->TakeReloadPending()) {
            editor_->SetFileBytes(document->TakeLoadedBytes());
            editor_->setReadOnly(document->IsFileReadOnly());
        } else if (CTextEditWindow* shown = document != nullptr ? document->Editor() : nullptr) {
            // The text is shared with the pane that reloaded it.
            editor_->SetEncoding(shown->Encoding());
        }
        editor_->RefreshScrollWidth();
        UpdateModifiedTitle();
    } else if (hint == CTextEditDocument::kHintOptionsChanged) {
        LoadTextOptions(true);
    }
}

void CTextEditView::OnTextChanged() {
    UpdateModifiedTitle();
}

// The gate before an edit. On success it has side effects: the document is flagged modified and a
// read-only editor becomes writable, so call it only when an edit is really about to follow. A
// refusal by the document beeps, while a missing document or a running read refuses silently.
bool CTextEditView::CanEdit() {
    CTextEditDocument* document = GetTextDocument();
    // Nothing is edited before the text is read.
    if (document == nullptr || document->IsReading()) return false;
    if (!document->CanModify(false, true, this)) {
        MessageBeep();
        return false;
    }
    document->SetModifiedFlag(true);
    if (editor_->isReadOnly()) editor_->setReadOnly(false);
    return true;
}

void CTextEditView::UpdateModifiedTitle() {
    CTextEditDocument* document = GetTextDocument();
    if (document == nullptr) return;
    // A text whose undo collection is switched off is shown without the mark, even when it counts
    // as modified.
    const bool modified =
        document->IsTextModified() && editor_->SendScintilla(QsciScintillaBase::SCI_GETUNDOCOLLECTION) != 0;
    QString title = document->Title();
    // The old mark is cut before the new one is added, so it never doubles: "a.txt *" becomes
    // "a.txt", then "a.txt *" again if still modified. The title is set only when it differs.
    if (const qsizetype mark = title.indexOf(QStringLiteral(" *")); mark >= 0) title.truncate(mark);
    if (title.isEmpty()) return;
    if (modified) title += QStringLiteral(" *");
    if (title != document->Title()) document->SetTitle(title);
}

ITextBoundObject* CTextEditView::GetBoundObject() const {
    CTextEditDocument* document = GetTextDocument();
    return document != nullptr ? document->GetBoundObject() : nullptr;
}

void CTextEditView::SetBoundObject(ITextBoundObject* object) {
    if (CTextEditDocument* document = GetTextDocument()) document->SetBoundObject(object);
}

bool CTextEditView::InsertSnippetText(const QString& text) {
    return editor_->InsertSnippetText(text);
}

void CTextEditView::InsertMetaTag() {
    // Asked before the dialog opens, so nobody fills it in for a text that cannot be changed.
    if (!CanEdit()) return;
    COwnedDialog<CVariablesWindow> dialog(this);
    if (dialog.Accepted()) editor_->ReplaceSelectionChecked(dialog->GetMetaTagText());
}

void CTextEditView::OnFind() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (frame == nullptr) return;
    // With nothing selected the previous search text is kept.
    if (const QString text = editor_->SelectionFirstLine(); !text.isEmpty()) frame->SetFindText(text);
    frame->OpenFindDialog(FindScope{this, editor_, GetTextDocument()});
}

void CTextEditView::OnReplace() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (frame == nullptr || !CanEdit()) return;
    if (const QString text = editor_->SelectionFirstLine(); !text.isEmpty()) {
        frame->SetFindText(text);
        // The selection collapses to its start, which leaves the caret in front of the text just
        // handed over as the search text.
        editor_->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION,
                               editor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
        editor_->viewport()->update();
    }
    frame->OpenReplaceDialog(FindScope{this, editor_, GetTextDocument()});
}

// No line range is given, so the whole text is printed, for paper and preview alike.
bool CTextEditView::PrintText(QsciPrinter& printer) {
    return printer.printRange(editor_) >= 0;
}

void CTextEditView::OnPrint(bool withDialog) {
    QsciPrinter printer;
    // Cancelling the dialog ends the command without a message.
    if (withDialog && !COwnedDialog<QPrintDialog>(this, &printer).Accepted()) return;
    if (!PrintText(printer)) NoticeFor(this, EditorIds::IDS_PRINTING_FAILED, MB_ICONSTOP);
}

void CTextEditView::OnPrintPreview() {
    QsciPrinter printer;
    COwnedDialog<QPrintPreviewDialog> preview(this, &printer);
    // The preview asks for its pages again whenever its settings change. It passes back the
    // printer it was constructed with, which makes the downcast valid.
    connect(&*preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* pages) { PrintText(*static_cast<QsciPrinter*>(pages)); });
    preview.Exec();
}

namespace {

bool IsTagNameByte(char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '_';
}

// The name of the meta tag ("<@NAME ...>" or "</@NAME>") that holds the byte offset of the line, in
// capitals; empty when the offset is outside every meta tag. Tags lie on one line, so one line is read.
QByteArray MetaTagNameAt(const QByteArray& line, qsizetype offset) {
    // A caret at the end of the line has an offset equal to the size, so it is clamped to the last
    // byte. A caret directly before "<" counts as inside the tag.
    const qsizetype open = line.lastIndexOf('<', std::min(offset, line.size() - 1));
    if (open < 0) return {};
    qsizetype name = open + 1;
    if (name < line.size() && line[name] == '/') ++name;
    if (name >= line.size() || line[name] != '@') return {};
    // In "<@if x>" the ">" is at 6: offset 6 is still inside, offset 7 is past it. Without a ">"
    // the tag is taken as running to the end of the line.
    const qsizetype close = line.indexOf('>', open);
    if (close >= 0 && close < offset) return {};
    // Steps over the "@" and collects name bytes: "</@if>" gives "IF".
    qsizetype end = ++name;
    while (end < line.size() && IsTagNameByte(line[end])) ++end;
    return line.mid(name, end - name).toUpper();
}

}  // namespace

// With the caret inside "<@if x>" the topic is "metaff#tag-IF"; outside a meta tag it is empty.
QString CTextEditView::HelpTopic() const {
    // Byte positions, whatever the document's encoding: tag names are ASCII in every one.
    const auto caret = int(editor_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const auto line = int(editor_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret));
    const auto start = int(editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    const auto end = int(editor_->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
    const QByteArray name = MetaTagNameAt(editor_->bytes(start, end), caret - start);
    return name.isEmpty() ? QString() : QStringLiteral("metaff#tag-") + QString::fromLatin1(name);
}
