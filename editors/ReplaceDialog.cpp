/*
 * Adds a replacement text, Replace and Replace All to the find dialog. Replace changes the match
 * last shown, through the window that shows it, and searches on. Replace All over a file or a
 * project is a chain of short steps: each is given a continuation to call when its file is done,
 * and the event loop runs in between. Long searches go to a background job that works on copies of
 * the text and the pattern. Since windows, documents and the project may be gone when a later step
 * runs, each step looks them up or checks them again, while the counters add up until the end
 * message.
 */
#include "editors/ReplaceDialog.h"

#include "actions/ActionItem.h"
#include "actions/ActionWindow.h"
#include "actions/ActionsWindow.h"
#include "editors/EditorChildFrames.h"
#include "editors/FindScopeHelpers.h"
#include "editors/ProjectScan.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "editors/resources/EditorIds.h"
#include "foundation/Text.h"
#include "model/PropertySearch.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/services/MainWindowServices.h"
#include "shell/services/ProjectServices.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <string_view>
#include <utility>

// Keeps the main frame from asking about files changed on disk while the dialog rewrites them.
class OutsideChangeCheckOff {
  public:
    // The earlier value is saved rather than assumed, so that guards may nest: an inner one saves
    // 0 and puts 0 back, and the check returns when the outer one goes.
    OutsideChangeCheckOff() : frame_(GetMainWindowServices()) {
        if (frame_ == nullptr) return;
        previous_ = frame_->OutsideChangeCheck();
        frame_->SetOutsideChangeCheck(0);
    }
    ~OutsideChangeCheckOff() {
        if (frame_ != nullptr) frame_->SetOutsideChangeCheck(previous_);
    }
    OutsideChangeCheckOff(const OutsideChangeCheckOff&) = delete;
    OutsideChangeCheckOff& operator=(const OutsideChangeCheckOff&) = delete;

  private:
    // Not owned. When there is no main window it is null and the guard does nothing.
    IMainWindowServices* frame_;
    int32_t previous_ = 1;
};

namespace {

using namespace find_control;

QString ProgramTitle() {
    return LoadResourceString(AppIds::IDR_MAINFRAME);
}

// The HTML texts whose emptiness clears an attribute bit of the action.
struct HtmlMark {
    int32_t page;
    uint16_t bit;
};
constexpr HtmlMark kHtmlMarks[] = {
    {action_property::kResultsHtml, action_attribute::kResultsHtml},
    {action_property::kNoResultsHtml, action_attribute::kNoResultsHtml},
    {action_property::kErrorHtml, action_attribute::kErrorHtml},
};

}  // namespace

CReplaceDialog::CReplaceDialog(QWidget* parent) : CFindDialog(EditorIds::IDD_REPLACE, parent) {
    // Made without a parent: the layout it is added to hands it to the dialog's widget, which then
    // owns it.
    replaceEdit_ = new QLineEdit;
    SetControlId(replaceEdit_, kReplaceText);
    auto* label = new QLabel(QStringLiteral("Rep&lace with:"));
    label->setBuddy(replaceEdit_);
    layout_->addWidget(label, 1, 0);
    layout_->addWidget(replaceEdit_, 1, 1);
    replaceButton_ = new QPushButton(QStringLiteral("&Replace"));
    SetControlId(replaceButton_, kReplace);
    replaceAllButton_ = new QPushButton(QStringLiteral("Replace &All"));
    SetControlId(replaceAllButton_, kReplaceAll);
    // Index 1 and then 2 put Replace and Replace All, in this order, right after the first button.
    buttons_->insertWidget(1, replaceButton_);
    buttons_->insertWidget(2, replaceAllButton_);
    // Tab goes from the text found to its replacement, and from Find Next to the replace buttons.
    setTabOrder(findEdit_, replaceEdit_);
    setTabOrder(findNextButton_, replaceButton_);
    setTabOrder(replaceButton_, replaceAllButton_);
    connect(replaceButton_, &QPushButton::clicked, this, [this] { OnReplace(); });
    connect(replaceAllButton_, &QPushButton::clicked, this, [this] { OnReplaceAll(); });
    // Qt sends textEdited for the user's typing and not for setText, so filling the box in
    // UpdateData does not write the text back to the frame.
    connect(replaceEdit_, &QLineEdit::textEdited, this, [this] { OnReplaceTextChanged(); });
}

CReplaceDialog::~CReplaceDialog() {
    ReleaseReplaceLists();
}

void CReplaceDialog::OnInitDialog() {
    // Fetched before the base call, so that an UpdateData(false) made during it already has the
    // text to show.
    if (IMainWindowServices* frame = GetMainWindowServices()) replaceText_ = frame->ReplaceFindText();
    CFindDialog::OnInitDialog();
}

void CReplaceDialog::UpdateData(bool save) {
    CFindDialog::UpdateData(save);
    if (save)
        replaceText_ = replaceEdit_->text();
    else
        replaceEdit_->setText(replaceText_);
}

void CReplaceDialog::OnFound() {
    replaceButton_->setFocus();
}

void CReplaceDialog::OnReplaceTextChanged() {
    if (IMainWindowServices* frame = GetMainWindowServices()) frame->SetReplaceFindText(replaceEdit_->text());
}

// Null when the search is neither in an actions window nor in a text view of the project. Callers
// then go on without asking CanModify.
CVessaDocument* CReplaceDialog::DocumentToChange() const {
    if (actionsWindow_) return dynamic_cast<CVessaDocument*>(actionsWindow_->GetDocument());
    if (projectTextView_) return projectTextView_->GetTextDocument();
    return nullptr;
}

// Replaces the match shown and goes on to the next. With no current match, with an editor that no
// longer shows it, or with a document that may not be changed, it does what Find Next does and
// replaces nothing.
void CReplaceDialog::OnReplace() {
    // The engine belongs to the search under way.
    if (IsBusy()) return;
    UpdateData(true);
    if (newSearch_) {
        OnFindNext();
        return;
    }
    if (CTextEditWindow* editor = ReplacedEditor(); editor != nullptr && EditorShowingMatch() != editor) {
        // The text or its selection changed since the match was found: it is found again from the caret.
        newSearch_ = true;
        OnFindNext();
        return;
    }
    // Lives to the end of the method, so it covers the CanModify call, the edit and the search
    // that follows.
    const OutsideChangeCheckOff quiet;
    if (CVessaDocument* document = DocumentToChange();
        document != nullptr && !document->CanModify(false, true)) {
        OnFindNext();
        return;
    }
    engine_->SetReplacementText(replaceText_, false);
    if (!engine_->ReplacementFits()) {
        // The match stays: its text cannot hold the replacement.
        MessageBeep();
        return;
    }
    if (!ReplaceCurrentMatch()) {
        // The match stays shown; the next step reads the target again, which still holds it.
        newSearch_ = true;
        return;
    }
    if (actionsWindow_) actionsWindow_->SetModified(true);
    FindAfterReplace();
}

// Searches on after a replacement. A false from SearchStep has two meanings: while IsBusy a job is
// still looking, and findingAfterReplace_ brings ResumeSearch back here when it is done; otherwise
// there are no more matches and the end message is due.
void CReplaceDialog::FindAfterReplace() {
    TakePattern();
    if (SearchStep()) {
        OnFound();
        return;
    }
    if (IsBusy()) {
        findingAfterReplace_ = true;
        return;
    }
    ShowEndMessage();
    startAtTop_ = 1;
    UpdateData(false);
}

void CReplaceDialog::ResumeSearch() {
    // The flag is cleared before the call and not after it, because FindAfterReplace sets it again
    // when the search goes on in yet another job.
    if (std::exchange(findingAfterReplace_, false))
        FindAfterReplace();
    else
        CFindDialog::ResumeSearch();
}

void CReplaceDialog::ShowBusy(bool busy) {
    CFindDialog::ShowBusy(busy);
    // Replace All is not disabled here; OnReplaceAll turns away a second run by itself.
    replaceButton_->setEnabled(!busy);
}

// The text editor whose selection Replace would overwrite, or null when the match shows in another
// kind of window. In the current window an action window goes before a text window.
CTextEditWindow* CReplaceDialog::ReplacedEditor() const {
    if (scope_ == kCurrentWindow)
        return actionWindow_ ? nullptr : dynamic_cast<CTextEditWindow*>(textWindow_.data());
    auto* view = dynamic_cast<CTextEditView*>(lastShownWindow_.data());
    return view != nullptr ? &view->Editor() : nullptr;
}

// In the current window the target is the action window, else the text editor, else the actions
// window. The other scopes change the window the match was last shown in, and a text view there
// also has its document marked as modified. False means that the match was not replaced.
bool CReplaceDialog::ReplaceCurrentMatch() {
    if (scope_ == kCurrentWindow) {
        if (actionWindow_) return ReplaceCurrent(actionWindow_);
        if (auto* editor = dynamic_cast<CTextEditWindow*>(textWindow_.data())) {
            engine_->ReplaceMatch(match_);
            return ReplaceInEditor(*editor, engine_->ReplacementString());
        }
        return ReplaceCurrent(actionsWindow_);
    }
    const bool replaced = ReplaceCurrent(lastShownWindow_);
    if (auto* view = dynamic_cast<CTextEditView*>(lastShownWindow_.data()); replaced && view != nullptr)
        if (CTextEditDocument* document = view->GetTextDocument()) document->SetModifiedFlag(true);
    return replaced;
}

// Replaces the match in the engine's own copy first and then passes the result on in the form the
// window takes: action and actions windows get the whole new text along with the replacement, HTML
// frames and text views the replacement alone. A null window or one of another kind gives false.
bool CReplaceDialog::ReplaceCurrent(QWidget* window) {
    if (window == nullptr) return false;
    engine_->ReplaceMatch(match_);
    CText wholeText;
    engine_->GetText(wholeText);
    const QString replacement = engine_->ReplacementString();
    if (auto* editor = dynamic_cast<CActionWindow*>(window))
        return editor->ReplaceFoundText(match_, TextToString(wholeText), replacement);
    if (auto* html = dynamic_cast<CMDIChildHTMLWnd*>(window))
        return html->InsertTextInActiveView(replacement);
    if (auto* actions = dynamic_cast<CActionsWindow*>(window))
        return actions->ReplaceInProperties(match_, replacement, TextToString(wholeText));
    if (auto* view = dynamic_cast<CTextEditView*>(window))
        return ReplaceInEditor(view->Editor(), replacement);
    return false;
}

bool CReplaceDialog::ReplaceInEditor(CTextEditWindow& editor, const QString& replacement) {
    // The group makes the replacement one step for Undo. It is closed before the result is looked
    // at, so a refused edit does not leave it open.
    editor.beginUndoAction();
    const bool replaced = editor.ReplaceSelectionChecked(replacement);
    editor.endUndoAction();
    // The engine's copy changed as the editor's did; a refused edit leaves the editor as it was, so the
    // search reads it again.
    if (replaced)
        matchOutdated_ = false;
    else
        newSearch_ = true;
    return replaced;
}

// ---- Replace All ----

void CReplaceDialog::OnReplaceAll() {
    if (replaceAllRunning_) return;
    // Replace All goes through every file itself: a Find Next's scan would go on behind its question.
    ForgetProjectScan();
    TakePattern();
    if (RefusesPattern()) return;
    const QString question = LoadResourceString(EditorIds::IDS_ASK_REPLACE_ALL).arg(findText_, replaceText_);
    // The flags, the counters and the guard are set after this answer, so a No starts no run.
    if (AskFor(this, question, MB_YESNO | MB_ICONINFORMATION, ProgramTitle()) != IDYES) return;
    replacingAll_ = true;
    // A member rather than a local, since the run goes on in later steps after this method has
    // returned.
    quiet_ = std::make_unique<OutsideChangeCheckOff>();
    engine_->SetFindText(findText_, matchCase_ == 0, regularExpression_ != 0);
    engine_->SetReplacementText(replaceText_, true);
    replacedCount_ = 0;
    replacedItems_ = 0;
    keptCount_ = 0;
    skippedProjectFiles_ = 0;
    replaceAllRunning_ = true;
    ShowBusy(true);
    // Whether the last window changed does not matter here, as the counters tell the result. Each
    // scope has to reach this call, at once or from a later step, or the run would end without its
    // message.
    const Then finish = [this](bool) { EndReplaceAll(false); };
    if (scope_ == kCurrentWindow) {
        TakeActionsWindow();
        ReplaceAllInWindow(finish);
    } else if (scope_ == kFile) {
        TakeActionsWindow();
        if (actionsWindow_)
            ReplaceAllInFile(*actionsWindow_, finish);
        else
            finish(false);
    } else if (scope_ == kProject) {
        StartReplaceAllInProject();
    } else {
        finish(false);
    }
}

void CReplaceDialog::EndReplaceAll(bool stopped) {
    if (!replaceAllRunning_) return;
    ForgetProjectScan();
    ReleaseReplaceLists();
    // A step of ReplaceInNextActions that is already queued finds no continuation any more and
    // returns.
    fileRun_ = {};
    QObject::disconnect(editorWatch_);
    TellReplaced(stopped);
}

void CReplaceDialog::ReleaseReplaceLists() {
    // A job under way holds references of its own to both lists, so letting go of them here does
    // not take them from it.
    FreeOffUiThread(listedProjectFiles_);
    FreeOffUiThread(coveredProjectFiles_);
    // These are indices into the list let go above and mean nothing without it.
    projectFiles_ = {};
    nextProjectFile_ = 0;
}

void CReplaceDialog::TellReplaced(bool stopped) {
    quiet_.reset();
    MessageBeep();
    const bool replaced = replacedCount_ > 0;
    if (replaced && scope_ != kProject && actionsWindow_) actionsWindow_->SetModified(true);
    // A stop goes before kept matches, and those before a plain success: 12 replaced and 2 kept
    // gives the text for a partial replacement with the number 12.
    QString counted =
        stopped ? LoadResourceString(EditorIds::IDS_REPLACE_STOPPED).arg(replacedCount_).arg(replacedItems_)
        : keptCount_ > 0 ? LoadResourceString(EditorIds::IDS_REPLACED_PART).arg(replacedCount_)
        : replaced       ? LoadResourceString(EditorIds::IDS_REPLACED_ALL).arg(replacedCount_)
                         : LoadResourceString(EditorIds::IDS_REPLACED_NONE);
    if (skippedProjectFiles_ > 0)
        counted += QStringLiteral("\n\n") +
                   LoadResourceString(EditorIds::IDS_REPLACE_SKIPPED_REMOVED).arg(skippedProjectFiles_);
    if (!NoticeFor(this, counted, MB_ICONINFORMATION, ProgramTitle())) return;
    ResetSearch();
    replacingAll_ = false;
}

void CReplaceDialog::ReplaceAllInWindow(Then then) {
    if (auto* editor = dynamic_cast<CTextEditWindow*>(textWindow_.data())) {
        // Without a document the editor run does not ask CanModify; the editor itself can still
        // refuse the new text.
        ReplaceAllInEditor(*editor, nullptr, std::move(then));
        return;
    }
    then(ReplaceAllInActionWindow());
}

// Finds and replaces one match after another, each through the window, before it returns; no job
// and no timer are involved.
bool CReplaceDialog::ReplaceAllInActionWindow() {
    newSearch_ = true;
    bool replaced = false;
    // A replacement the window refuses ends the run: the same match would be found again.
    while (FindInWindow()) {
        CVessaDocument* document = DocumentToChange();
        // Asked before the first replacement alone: one permission holds for the whole window.
        if (!replaced && document != nullptr && !document->CanModify(false, true)) break;
        if (!ReplaceCurrentMatch()) {
            // The window said why; a run cut short is not reported as complete.
            if (replaced) ++keptCount_;
            break;
        }
        // Lets the next search go on behind the replacement. Begun afresh each time, replacing "a"
        // by "aa" would keep finding its own result.
        newSearch_ = false;
        replaced = true;
        ++replacedCount_;
    }
    // The window counts as one item however many matches it had: five matches add 5 to
    // replacedCount_ and 1 here.
    if (replaced) ++replacedItems_;
    return replaced;
}

// Replaces in the document's own texts at once, then in its actions step by step. When the
// document may not be changed, the file ends before an action is touched.
void CReplaceDialog::ReplaceAllInFile(CActionsWindow& window, Then then) {
    bool refused = false;
    const bool replaced = ReplaceDocumentProperties(window, refused);
    if (refused) {
        then(replaced);
        return;
    }
    window.UpdateDocumentFromTree();
    engine_->SetText(CText());
    // What the steps share: the window, the next action's index, whether anything was replaced so
    // far, and whom to tell at the end.
    fileRun_ = {&window, 0, replaced, std::move(then)};
    ReplaceInNextActions();
}

// A few actions at a time, the event loop running between two steps, so that Stop is heard between two
// actions and no stretch of the UI thread holds more than a step. The actions are taken from the window at
// every step: it may have closed meanwhile.
void CReplaceDialog::ReplaceInNextActions() {
    constexpr qint64 kStepMs = 20;
    if (!replaceAllRunning_ || !fileRun_.then) return;
    CActionsWindow* window = fileRun_.window;
    bool refused = false;
    if (window != nullptr) {
        const ActionItemList items = window->GetActionItemList();
        QElapsedTimer step;
        step.start();
        for (int32_t done = 0; fileRun_.nextAction < size_t(items.size()) && !refused; ++done) {
            // The test on done lets each step handle at least one action, however long that takes,
            // so the run moves on. With actions of 8 ms each, a step ends after three, at 24 ms,
            // unless actionsPerStep_ ends it sooner.
            if (done > 0 && (done >= actionsPerStep_ || step.elapsed() >= kStepMs)) {
                QTimer::singleShot(0, this, [this] { ReplaceInNextActions(); });
                return;
            }
            // The index moves on before the work, and the list is fetched anew at each step: one
            // that has become shorter simply ends the loop.
            CActionItem& item = *items[qsizetype(fileRun_.nextAction++)];
            newSearch_ = true;
            bool replaced = ReplaceInActionName(*window, item, refused);
            // The call stands to the left of the "||" so that it is made even when the name was
            // replaced; the other way round the action's texts would be skipped.
            if (!refused) replaced = ReplaceInActionTexts(*window, item, refused) || replaced;
            if (replaced) ++replacedItems_;
            fileRun_.replaced = fileRun_.replaced || replaced;
        }
        if (fileRun_.replaced) window->SetModified(true);
    }
    // Taken into a local first: the continuation may clear fileRun_ or start the next file's run
    // in it, which would destroy the function while it runs.
    const FileRun run = std::exchange(fileRun_, {});
    run.then(run.replaced);
}
// CanModify is asked once a text is found to hold a match, so a file without one is never asked
// about. On a refusal the texts replaced before it stay replaced, and the result still tells of
// them.
bool CReplaceDialog::ReplaceDocumentProperties(CActionsWindow& window, bool& refused) {
    TQueryDocument* document = window.GetQueryDocument();
    auto* owner = dynamic_cast<CVessaDocument*>(window.GetDocument());
    if (document == nullptr || owner == nullptr) return false;
    bool replaced = false;
    for (const DocumentText& property : kDocumentTexts) {
        CText text;
        (document->*property.get)(text);
        match_.Reset();
        if (engine_->FindFirst(match_, text, 0) != CSearchEngine::kFound) continue;
        if (!owner->CanModify(false, true)) {
            refused = true;
            return replaced;
        }
        engine_->ReplaceAll(match_);
        CText newText;
        engine_->GetText(newText);
        (document->*property.set)(newText);
        if (property.id == document_property::kComment) window.SetFileComment(TextToString(newText));
        replacedCount_ += engine_->GetReplaceAllCount();
        ++replacedItems_;
        replaced = true;
    }
    return replaced;
}

// The name is handled apart from the action's other texts because it is changed through the
// window's tree, which can refuse it. A document that may not be changed sets refused and ends the
// file.
bool CReplaceDialog::ReplaceInActionName(CActionsWindow& window, CActionItem& item, bool& refused) {
    match_.Reset();
    if (engine_->FindFirst(match_, item.StoredName(), 0) != CSearchEngine::kFound) return false;
    auto* owner = dynamic_cast<CVessaDocument*>(window.GetDocument());
    if (owner == nullptr || !owner->CanModify(false, true)) {
        refused = true;
        return false;
    }
    // ReplaceInProperties is passed no action, so the one to rename is selected first.
    window.SelectActionItem(&item);
    engine_->ReplaceAll(match_);
    CText name;
    engine_->GetText(name);
    // The match comes from a search of a bare string and names no property, so the name's id is
    // put in by hand.
    match_.SetProperty(action_property::kName, 0);
    const QString newName = TextToString(name);
    // The tree refuses a name another action has; the other actions go on.
    if (!window.ReplaceInProperties(match_, newName, newName)) {
        keptCount_ += engine_->GetReplaceAllCount();
        return false;
    }
    replacedCount_ += engine_->GetReplaceAllCount();
    return true;
}

// Replaces in the properties other than the name. The engine is lent to the specification from
// SetSearchEngine on, and every way out after that takes it back.
bool CReplaceDialog::ReplaceInActionTexts(CActionsWindow& window, CActionItem& item, bool& refused) {
    TQuerySpecification* specification = item.GetSpecification();
    if (specification == nullptr) return false;
    // What open windows hold goes into the specification first, so that the search sees it;
    // ReloadOpenWindows shows them the result at the end.
    item.StoreOpenWindows();
    specification->SetSearchEngine(engine_.get());
    match_.Reset();
    int16_t status = specification->FindInProperties(match_, 0, 0, 0);
    // ReplaceInActionName has already dealt with the name, so a match there is passed over and the
    // search goes on in the properties after it.
    if (status == CSearchEngine::kFound && match_.GetPropertyId() == action_property::kName)
        status = specification->FindInNextProperties(match_, 0);
    if (status != CSearchEngine::kFound) {
        specification->ClearSearchEngine();
        return false;
    }
    auto* document = dynamic_cast<CVessaDocument*>(window.GetDocument());
    if (document == nullptr || !document->CanModify(false, true)) {
        specification->ClearSearchEngine();
        refused = true;
        return false;
    }
    // Closed before the properties change beneath it, and after StoreOpenWindows has run.
    if (CActionWindow* editor = item.GetEditorWindow()) editor->CloseFrame();
    const QString comment = item.GetComment();
    ReplaceAllCounts counts;
    ReplaceAllInProperties(*specification, *engine_, match_, counts);
    specification->ClearSearchEngine();
    replacedCount_ += counts.replaced;
    keptCount_ += counts.kept;
    if (item.GetComment() != comment) item.RefreshComment();
    uint16_t bits = item.GetAttributeBits();
    for (const HtmlMark& mark : kHtmlMarks) {
        CText html;
        // Bits are cleared here and never set: an Error HTML of "x" with "x" replaced by nothing
        // loses its mark. The status is tested too, since a failed read would leave html just as
        // empty.
        if (specification->GetProperty(html, mark.page, 0) == 0 && html.IsEmpty())
            bits &= uint16_t(~mark.bit);
    }
    item.SetAttributeBits(bits);
    if (CActionTreeCtrl* tree = item.GetTreeControl()) tree->RefreshAttributes(&item);
    item.ReloadOpenWindows();
    return counts.replaced > 0;
}

// Starts rounds of listing, scanning and replacing. After the last file of a round the project is
// listed again, and the covered paths keep the next scan to files added meanwhile; a round without
// new paths ends the run. The project's path is kept so that later steps notice when another
// project is open.
void CReplaceDialog::StartReplaceAllInProject() {
    IProjectFiles* files = GetProjectFiles();
    if (files == nullptr) {
        EndReplaceAll(false);
        return;
    }
    replacedProject_ = files->ProjectFilePath();
    ReleaseReplaceLists();
    coveredProjectFiles_ = std::make_shared<std::unordered_set<std::string>>();
    ListForReplaceAll();
}

void CReplaceDialog::ListForReplaceAll() {
    // True means that the listing is ready now; otherwise the callback goes on from here once it
    // is.
    if (ListProjectFiles([this] { ScanForReplaceAll(); })) ScanForReplaceAll();
}

void CReplaceDialog::ScanForReplaceAll() {
    ProjectListing listing = std::exchange(listing_, {});
    // Once the project has closed or another one opened, what is left of this one counts as removed.
    IProjectFiles* files = GetProjectFiles();
    if (files == nullptr || files->ProjectFilePath() != replacedProject_) {
        FreeOffUiThread(listing.files);
        EndReplaceAll(false);
        return;
    }
    // The indices of the round before are used up by now; they pointed into the list freed here,
    // and the scan brings new ones.
    FreeOffUiThread(listedProjectFiles_);
    listedProjectFiles_ = std::move(listing.files);
    auto found = std::make_shared<FilesToReplace>();
    // The job gets shared lists and a copy of the pattern, so it reads no member of the dialog;
    // found carries its result to the second function.
    work_.Start([listed = listedProjectFiles_, covered = coveredProjectFiles_,
                 pattern = ProjectScanPattern{findText_, matchCase_ == 0, regularExpression_ != 0},
                 found](CStopFlag& stop) { *found = NewFilesToReplace(*listed, *covered, pattern, stop); },
                [this, found] {
                    // New files without a match still go on: the empty list of indices makes
                    // ReplaceInNextProjectFile ask for another listing.
                    if (!found->any) {
                        EndReplaceAll(false);
                        return;
                    }
                    projectFiles_ = std::move(found->indices);
                    nextProjectFile_ = 0;
                    ReplaceInNextProjectFile();
                });
}

// One file at a time, the event loop running between two. Each file is taken as the project holds it when
// its turn comes: one removed meanwhile is skipped, and files added meanwhile are looked through at the end.
// Once another project is open, what is left of this one counts as removed and the other's files stay as
// they are.
void CReplaceDialog::ReplaceInNextProjectFile() {
    if (!replaceAllRunning_) return;
    IProjectFiles* files = GetProjectFiles();
    // With a null here the loop below counts every file left as skipped: at index 4 of 10 it adds
    // 6.
    if (files != nullptr && files->ProjectFilePath() != replacedProject_) files = nullptr;
    std::optional<ProjectFileItem> present;
    for (; nextProjectFile_ < projectFiles_.size(); ++nextProjectFile_) {
        const std::string& path = (*listedProjectFiles_)[size_t(projectFiles_[nextProjectFile_])].path;
        if (files != nullptr) present = files->FindSearchableFileItem(path);
        // The index stays on this file while it is worked on; the continuation in
        // ReplaceInProjectFile moves it on.
        if (present) break;
        ++skippedProjectFiles_;
    }
    if (!present) {
        if (files == nullptr)
            EndReplaceAll(false);
        else
            ListForReplaceAll();
        return;
    }
    const ProjectFileItem item = *std::move(present);
    View* view = item.view.data() != nullptr ? dynamic_cast<View*>(item.view.data()) : nullptr;
    if (view == nullptr) view = OpenProjectFile(item.path, true);
    if (view != nullptr && IsStillReading(view)) {
        // The file goes on when its view has finished reading. A view that closed or failed to
        // show is passed on as null, which leads to the next file.
        AwaitProjectFile(view, [this, item, view = QPointer<View>(view)](bool shown) {
            ReplaceInProjectFile(item, shown ? view.data() : nullptr);
        });
        return;
    }
    ReplaceInProjectFile(item, view);
}

// Window and kind have to agree, an actions window with an application file or a text view with
// another kind. Anything else, a null view included, counts as nothing replaced.
void CReplaceDialog::ReplaceInProjectFile(const ProjectFileItem& item, View* view) {
    const Then next = [this, view = QPointer<View>(view)](bool replaced) {
        if (!replaced) CloseUnlessModified(view);
        ++nextProjectFile_;
        // Started from the event loop rather than called, so that a long project does not nest one
        // file's calls inside another's.
        QTimer::singleShot(0, this, [this] { ReplaceInNextProjectFile(); });
    };
    if (auto* actions = dynamic_cast<CActionsWindow*>(view);
        actions && item.kind == ProjectFileKind::ApplicationFile) {
        ReplaceAllInFile(*actions, next);
        return;
    }
    auto* text = dynamic_cast<CTextEditView*>(view);
    CTextEditDocument* document = text != nullptr ? text->GetTextDocument() : nullptr;
    if (document != nullptr && item.kind != ProjectFileKind::ApplicationFile) {
        ReplaceAllInEditor(text->Editor(), document, next);
        return;
    }
    next(false);
}

// Stop: what was replaced so far is told.
void CReplaceDialog::StopProjectWork() {
    // Cleared so that a later ResumeSearch does not take up the search of an earlier Replace.
    findingAfterReplace_ = false;
    if (replaceAllRunning_)
        EndReplaceAll(true);
    else
        ForgetProjectScan();
}

void CReplaceDialog::done(int result) {
    // A Replace All under way ends with the dialog, what it replaced kept in the windows.
    fileRun_ = {};
    QObject::disconnect(editorWatch_);
    quiet_.reset();
    CFindDialog::done(result);
}

// Copies the editor's text, replaces in the copy in a background job with an engine of its own,
// and puts the result into the editor in one go if the text has not changed meanwhile. A text that
// cannot be had as bytes ends it at once with false.
void CReplaceDialog::ReplaceAllInEditor(CTextEditWindow& editor, CVessaDocument* document, Then then) {
    auto text = std::make_shared<CText>();
    if (!EditorTextBytes(editor, *text)) {
        then(false);
        return;
    }
    // A change of the text meanwhile (a reload, another view of it) outdates what the work replaced.
    auto changed = std::make_shared<bool>(false);
    editorWatch_ = connect(&editor, &QsciScintilla::textChanged, this, [changed] { *changed = true; });
    auto replaced = std::make_shared<ReplacedText>();
    work_.Start(
        [text, replaced, encoding = editor.Encoding(), findText = findText_, replaceText = replaceText_,
         ignoreCase = matchCase_ == 0, regularExpression = regularExpression_ != 0,
         hook = workHook_](CStopFlag& stop) {
            if (hook) hook(stop);
            CFindSearchEngine engine;
            engine.SetFindText(findText, ignoreCase, regularExpression);
            engine.SetReplacementText(replaceText, true);
            *replaced = ReplaceAllInText(engine, *text, encoding, [&stop] { return stop.IsSet(); });
        },
        [this, replaced, changed, editor = QPointer<CTextEditWindow>(&editor),
         document = QPointer<CVessaDocument>(document), asked = document != nullptr, then = std::move(then)] {
            QObject::disconnect(editorWatch_);
            int32_t taken = 0;
            if (editor != nullptr && !*changed)
                taken = TakeReplacedText(*editor, *replaced, [&document, asked] {
                    // A null document alone could mean that none was given or that it has closed
                    // since. The flag, taken at the start, tells them apart: a closed one refuses
                    // the change.
                    return !asked || (document != nullptr && document->CanModify(false, true));
                });
            replacedCount_ += taken;
            if (taken > 0) ++replacedItems_;
            then(taken > 0);
        });
}

// Fills text with a copy, which the job can read while the editor goes on being used. Text in
// another encoding is converted first, and false tells that this failed.
bool EditorTextBytes(CTextEditWindow& editor, CText& text) {
    if (editor.Encoding() == TextEncoding::Utf8) {
        const std::string_view bytes = editor.Utf8Bytes();
        text.Assign(bytes.data(), uint32_t(bytes.size()));
        return true;
    }
    QByteArray bytes;
    if (!editor.FileBytes(&bytes)) return false;
    text.Assign(bytes.constData(), uint32_t(bytes.size()));
    return true;
}

ReplacedText ReplaceAllInText(CFindSearchEngine& engine, CText& text, TextEncoding encoding,
                              std::function<bool()> stopped) {
    // A stop ends the first search as well as the walk through the matches.
    engine.SetStopCheck(std::move(stopped));
    CTextMatch match;
    ReplacedText replaced;
    const bool found = engine.FindFirstIn(match, text, 0, encoding) == CSearchEngine::kFound;
    if (found) engine.ReplaceAll(match);
    // The check may refer to a flag of the caller's, so the engine does not keep it beyond this
    // call.
    engine.SetStopCheck({});
    if (!found) return {};
    replaced.count = engine.GetReplaceAllCount();
    if (replaced.count == 0) return replaced;
    engine.TakeText(replaced.text);
    // The original text is traded into the result instead of copied, so the caller's text no
    // longer holds it. This has to wait until the engine is done.
    replaced.before.TradeBlocks(text);
    return replaced;
}

// All or nothing: with 7 matches it gives 7, or 0 when the change is not allowed or the editor
// refuses it. Permission is not asked when there is nothing to replace.
int32_t TakeReplacedText(CTextEditWindow& editor, ReplacedText& replaced,
                         const std::function<bool()>& mayChange) {
    if (replaced.count == 0 || !mayChange()) return 0;
    return editor.ReplaceFileBytesChecked(BytesViewOf(replaced.text), &replaced.before) ? replaced.count : 0;
}

// The text passes through as few whole copies as can be: every copy of a large text costs about as much as
// the search itself.
int32_t ReplaceAllInEditorText(CFindSearchEngine& engine, CTextEditWindow& editor,
                               const std::function<bool()>& mayChange) {
    QByteArray converted;
    std::string_view text;
    if (editor.Encoding() == TextEncoding::Utf8) {
        text = editor.Utf8Bytes();
    } else {
        if (!editor.FileBytes(&converted)) return 0;
        text = std::string_view(converted.constData(), size_t(converted.size()));
    }
    CTextMatch match;
    const bool found = engine.FindFirstIn(match, text, 0, editor.Encoding()) == CSearchEngine::kFound;
    // Frees the converted copy before the replacement makes another. After this text may point at
    // freed bytes, so the code below reads the engine's text alone.
    converted.clear();
    if (!found || !mayChange()) return 0;
    engine.ReplaceAll(match);
    return editor.ReplaceFileBytesChecked(BytesViewOf(engine.RawText())) ? engine.GetReplaceAllCount() : 0;
}
