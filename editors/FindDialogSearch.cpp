// The searches of the Find dialog's three scopes and the showing of their matches.

#include "actions/ActionItem.h"
#include "actions/ActionWindow.h"
#include "actions/ActionsWindow.h"
#include "editors/EditorChildFrames.h"
#include "editors/FindDialog.h"
#include "editors/FindScopeHelpers.h"
#include "editors/HTMLView.h"
#include "editors/ProjectScan.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "foundation/Text.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "platform/BackgroundWork.h"
#include "platform/MdiChildFrame.h"
#include "shell/WinQueryDocument.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ProjectServices.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// The places of a text in the text editor, which shows its bytes as they are stored, and in an HTML
// window, which shows every line end as CR LF.
TextPlaces EditorPlaces(TextEncoding encoding) {
    return {encoding, TextPlaces::Units::kUtf8, TextPlaces::LineEnds::kAsStored};
}

TextPlaces HtmlWindowPlaces(TextEncoding encoding) {
    return {encoding, TextPlaces::Units::kUtf8, TextPlaces::LineEnds::kCrLf};
}

}  // namespace

// Null without an actions window, and also when its document is of another type.
CWinQueryDocument* CFindDialog::FileDocument() const {
    return actionsWindow_ ? dynamic_cast<CWinQueryDocument*>(actionsWindow_->GetDocument()) : nullptr;
}

// ---- Current window ----

bool CFindDialog::FindInWindow() {
    // The first target that is set wins: an action window, then a text window, then the actions
    // window, where this scope looks at action names alone.
    if (actionWindow_) return FindInActionWindow();
    if (textWindow_) return FindInTextWindow();
    if (actionsWindow_) return FindInActionNames();
    return false;
}

bool CFindDialog::FindInActionWindow() {
    CActionItem* item = actionWindow_->GetActionItem();
    TQuerySpecification* specification = item != nullptr ? item->SearchedSpecification() : nullptr;
    if (specification == nullptr) return false;
    // The save comes before the search, because the search reads the specification and not the
    // window's fields.
    actionWindow_->SaveAction();
    // The specification gets a plain pointer to the engine, so it is lent for this step only.
    // Every way out from here must pass ClearSearchEngine, as ForgetProjectScan may replace the
    // engine between steps.
    specification->SetSearchEngine(engine_.get());
    int16_t status = 1;
    if (newSearch_) {
        UpdateData(true);
        match_.Reset();
        // Replace All takes the whole window, wherever the focus is.
        actionWindow_->GetFindContext(match_, replacingAll_ || startAtTop_ != 0);
        startAtTop_ = 0;
        // A window's context names a row of its grid as the property's row, and a text without rows as
        // row -1.
        status = specification->FindInProperties(match_, match_.GetPropertyId(), std::max(match_.GetRow(), 0),
                                                 std::max(match_.GetPosition(), 0));
    } else {
        status = specification->FindInNextProperties(match_, 0);
    }
    // A text the window shows in no field is passed over: the window could neither show nor replace it.
    while (status == CSearchEngine::kFound && !actionWindow_->ShowsFoundText(match_))
        status = specification->FindInNextProperties(match_, 0);
    specification->ClearSearchEngine();
    if (status != CSearchEngine::kFound) return false;
    newSearch_ = false;
    actionWindow_->ShowFoundText(match_);
    return true;
}

bool CFindDialog::FindInTextWindow() {
    auto* editor = dynamic_cast<CTextEditWindow*>(textWindow_.data());
    if (editor == nullptr) return false;
    // Read before the next line clears the choice, which counts for one new search. A step that
    // goes on from a match leaves it alone.
    const bool fromTop = newSearch_ && startAtTop_ != 0;
    if (newSearch_) startAtTop_ = 0;
    return FindInEditor(*editor, fromTop);
}

// Takes a finished worker's result, hands a long text to a worker, or searches here and now. In
// each case a match ends up selected and watched, so that a later edit makes the next step read
// the text again.
bool CFindDialog::FindInEditor(CTextEditWindow& editor, bool fromTop) {
    int32_t status = CSearchEngine::kNotFound;
    // The second half of a search off the UI thread: StartEditorSearch stored the result and
    // resumed the search, which led back here. The editor is compared so that one window's result
    // is not applied to another.
    if (editorSearch_ && editorSearch_->editor == &editor) {
        status = editorSearch_->status;
        match_ = editorSearch_->match;
        editorSearch_.reset();
    } else {
        // The engine's copy no longer is the editor's text: the search reads it again from the caret.
        if (matchOutdated_) newSearch_ = true;
        QByteArray bytes;
        int start = 0;
        if (newSearch_) {
            // Only a new search reads the editor. When going on from a match, bytes stays empty
            // and the engine searches the text it already holds.
            if (!editor.FileBytes(&bytes)) return false;
            if (!fromTop) {
                // Starting at the selection's end keeps the search from finding the selected text
                // again. The editor's position is then turned into an offset in the searched text,
                // since the two may count differently.
                const long end = editor.hasSelectedText()
                                     ? editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)
                                     : editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
                start = SearchedOffsetOf(bytes, int(end), EditorPlaces(editor.Encoding()));
            }
        }
        // With the default limit of 1 << 20, a text of 1048576 is still searched here and one of
        // 1048577 goes to a worker. The false returned then does not mean "no match": callers such
        // as FindInProject ask IsBusy() to tell the two apart.
        const qsizetype size = newSearch_ ? bytes.size() : qsizetype(engine_->RawText().GetCharacterCount());
        if (size > inlineSearchBytes_) {
            StartEditorSearch(editor, std::move(bytes), start);
            return false;
        }
        status = newSearch_ ? engine_->FindFirstIn(match_, std::string_view(bytes.constData(), size_t(size)),
                                                   start, editor.Encoding())
                            : engine_->FindNext(match_, 0);
    }
    if (status != CSearchEngine::kFound) return false;
    newSearch_ = false;
    SelectInEditor(editor);
    WatchMatchIn(editor);
    return true;
}

namespace {

// Calls edited as soon as an edit of the editor's text begins (its textChanged comes later).
QMetaObject::Connection OnEditOf(CTextEditWindow& editor, QObject* context, std::function<void()> edited) {
    // The signal also reports changes of styling and the like, so the type's bits are tested.
    // Context ends the connection when it is destroyed, so a handler that captures the dialog does
    // not outlive it.
    return QObject::connect(
        &editor, &QsciScintillaBase::SCN_MODIFIED, context,
        [edited = std::move(edited)](int, int type, const char*, int, int, int, int, int, int, int) {
            if ((type & (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE)) !=
                0)
                edited();
        });
}

// The list is emptied before the loop, so a second call finds nothing left to disconnect.
void Disconnect(std::vector<QMetaObject::Connection>& connections) {
    for (const QMetaObject::Connection& connection : std::exchange(connections, {}))
        QObject::disconnect(connection);
}

// Keeps the direction too: anchor 5 with caret 9 differs from anchor 9 with caret 5, though both
// select the same text.
struct EditorSelection {
    long anchor = 0;
    long caret = 0;
    bool operator==(const EditorSelection&) const = default;
};

EditorSelection SelectionOf(CTextEditWindow& editor) {
    return {editor.SendScintilla(QsciScintillaBase::SCI_GETANCHOR),
            editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)};
}

}  // namespace

void CFindDialog::StartEditorSearch(CTextEditWindow& editor, QByteArray bytes, int32_t start) {
    // The worker writes to its own copy of the match, so match_ stays with the UI thread. The copy
    // starts from match_ because FindNext goes on from there.
    struct Result {
        int32_t status = CSearchEngine::kNotFound;
        CActionMatch match;
    };
    auto result = std::make_shared<Result>();
    result->match = match_;
    engineLent_ = true;
    // The worker's function captures values and shared pointers, never the dialog or the editor,
    // because it may still run after either is gone. Only the second function, run when the work
    // has ended, touches the dialog.
    work_.Start(
        [engine = engine_, result, bytes = std::move(bytes), start, first = newSearch_,
         encoding = editor.Encoding(), hook = workHook_](CStopFlag& stop) {
            if (hook) hook(stop);
            // The check refers to this call's stop flag, so it is taken out again after the
            // search. Left in, it would be asked by later searches with the same engine.
            engine->SetStopCheck([&stop] { return stop.IsSet(); });
            result->status =
                first ? engine->FindFirstIn(result->match,
                                            std::string_view(bytes.constData(), size_t(bytes.size())), start,
                                            encoding)
                      : engine->FindNext(result->match, 0);
            engine->SetStopCheck({});
        },
        [this, result, editor = QPointer<CTextEditWindow>(&editor), selection = SelectionOf(editor)] {
            // The engine is taken back and the watch ended before the search resumes. The resumed
            // search uses the engine at once, and a leftover watch would make a later edit stop
            // unrelated work.
            engineLent_ = false;
            Disconnect(searchWatch_);
            ShowBusy(false);
            // The result belongs to the text and the place it was searched from.
            if (editor == nullptr || SelectionOf(*editor) != selection) {
                // The engine has moved on to a match nobody was shown, so the next search reads
                // the editor anew from its caret. Nothing resumes by itself here.
                newSearch_ = true;
                return;
            }
            editorSearch_ = EditorSearch{editor, result->status, result->match};
            ResumeSearch();
            // FindInEditor normally takes the result. Clearing it here keeps a resumed search that
            // never reached this editor from leaving an old result to a later one.
            editorSearch_.reset();
        });
    // An edit, or the editor's end, stops the work through the same path as the Stop button. In
    // this class that abandons the worker and gives the dialog a fresh engine.
    const auto outdated = [this] { StopProjectWork(); };
    searchWatch_ = {OnEditOf(editor, this, outdated), connect(&editor, &QObject::destroyed, this, outdated)};
    ShowBusy(true);
}

// One editor is watched at a time: the former connection goes first, so an edit in an earlier
// window cannot mark the new match as outdated.
void CFindDialog::WatchMatchIn(CTextEditWindow& editor) {
    QObject::disconnect(matchWatch_);
    matchEditor_ = &editor;
    matchOutdated_ = false;
    matchWatch_ = OnEditOf(editor, this, [this] { matchOutdated_ = true; });
}

CTextEditWindow* CFindDialog::EditorShowingMatch() const {
    if (newSearch_ || matchOutdated_ || matchEditor_ == nullptr) return nullptr;
    int start = 0, end = 0;
    EditorRange(start, end);
    // Compares the selection's lower and upper ends, so the direction in which it was made does
    // not matter, unlike in SelectionOf.
    const bool selected = matchEditor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART) == start &&
                          matchEditor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND) == end;
    return selected ? matchEditor_.data() : nullptr;
}

void CFindDialog::EditorRange(int& start, int& end) const {
    const CText& text = engine_->RawText();
    const TextPlaces places = EditorPlaces(engine_->CurrentEncoding());
    // Start and end are converted separately, because a match may have another length in the
    // editor than in the searched text. A match at 10 of length 4 converts 10 and 14, not 10 and a
    // length.
    start = WidgetPositionOfSearched(StoredBytes(text), match_.GetPosition(), places);
    end = WidgetPositionOfSearched(StoredBytes(text), match_.GetPosition() + match_.GetLength(), places);
}

void CFindDialog::SelectInEditor(CTextEditWindow& editor) {
    int start = 0, end = 0;
    EditorRange(start, end);
    // The caret lands at the match's end, so a new search from this selection begins behind the
    // match.
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, long(start), long(end));
}

bool CFindDialog::FindInActionNames() {
    ActionItemList& items = actionsWindow_->GetActionItemList();
    // A negative index marks a new pass. Afterwards the index stays on the action of the last
    // match, so that the next step looks there first.
    if (actionIndex_ < 0) {
        engine_->SetText(CText());
        actionIndex_ = 0;
        newSearch_ = true;
    }
    // Moving to another action sets newSearch_, so it is searched from its first property. After a
    // match in action 3 the next call goes on inside action 3, and only when that yields nothing
    // starts action 4 afresh.
    for (; actionIndex_ < items.size(); ++actionIndex_, newSearch_ = true) {
        CActionItem* item = items[actionIndex_];
        TQuerySpecification* specification = item->SearchedSpecification();
        if (specification == nullptr) continue;
        specification->SetSearchEngine(engine_.get());
        const int16_t status = newSearch_ ? specification->FindInProperties(match_, 0, 0, 0)
                                          : specification->FindInNextProperties(match_, 0);
        specification->ClearSearchEngine();
        // The specification searches its other properties too, but only a match in the name
        // counts. Any other match sends the search on to the next action.
        if (status == CSearchEngine::kFound && match_.GetPropertyId() == action_property::kName) {
            newSearch_ = false;
            currentItem_ = item;
            actionsWindow_->SelectActionItem(item);
            return true;
        }
    }
    return false;
}

// ---- File ----

bool CFindDialog::FindInFile() {
    if (!actionsWindow_) return false;
    // The index stays negative while matches turn up in the document's properties, so each step
    // returns to them. Once they are used up, the tree is written to the document, a single time
    // per pass, before the actions are gone through.
    if (actionIndex_ < 0) {
        if (FindInDocumentProperties()) return true;
        actionsWindow_->UpdateDocumentFromTree();
        engine_->SetText(CText());
        actionIndex_ = 0;
        newSearch_ = true;
    }
    ActionItemList& items = actionsWindow_->GetActionItemList();
    for (; actionIndex_ < items.size(); ++actionIndex_, newSearch_ = true) {
        currentItem_ = items[actionIndex_];
        if (FindInAction(*currentItem_)) return ShowMatchInFile(*currentItem_);
    }
    currentItem_ = nullptr;
    return false;
}

bool CFindDialog::FindInDocumentProperties() {
    TQueryDocument* document = actionsWindow_->GetQueryDocument();
    if (document == nullptr) return false;
    // Going on needs both a previous match and that match lying in a document text. Otherwise
    // every text is searched from its beginning.
    const bool continuing = !newSearch_ && IsDocumentText(match_.GetPropertyId());
    if (!continuing) match_.Reset();
    for (const DocumentText& property : kDocumentTexts) {
        // Relies on the table's ids rising. With ids 1, 2 and 3 and the last match in 2, text 1 is
        // skipped, 2 goes on with FindNext and 3 starts with FindFirst. The id is stored even
        // without a match, which rising ids make harmless to these comparisons.
        if (continuing && property.id < match_.GetPropertyId()) continue;
        int32_t status = 1;
        if (continuing && property.id == match_.GetPropertyId()) {
            status = engine_->FindNext(match_, 0);
        } else {
            CText text;
            (document->*property.get)(text);
            status = engine_->FindFirst(match_, text, 0);
            match_.SetProperty(property.id, 0);
        }
        if (status == CSearchEngine::kFound) {
            newSearch_ = false;
            CloseLastShownWindow(actionsWindow_);
            actionsWindow_->ShowFoundInProperties(match_);
            lastShownWindow_ = actionsWindow_.data();
            return true;
        }
    }
    // The loop left the id of the last text searched in match_; it is cleared before the search
    // turns to the actions.
    match_.SetProperty(0, 0);
    return false;
}

bool CFindDialog::FindInAction(CActionItem& item) {
    TQuerySpecification* specification = item.SearchedSpecification();
    if (specification == nullptr) return false;
    // Comes before the search for the same reason as SaveAction in FindInActionWindow: the
    // specification is searched, not the windows open on it.
    item.StoreOpenWindows();
    specification->SetSearchEngine(engine_.get());
    int16_t status = 1;
    if (newSearch_) {
        UpdateData(true);
        match_.Reset();
        status = specification->FindInProperties(match_, 0, 0, 0);
    } else {
        status = specification->FindInNextProperties(match_, 0);
    }
    specification->ClearSearchEngine();
    // After a match the next step goes on within this action; without one, whatever is searched
    // next starts from its first property.
    newSearch_ = status != CSearchEngine::kFound;
    return status == CSearchEngine::kFound;
}

// The property that matched decides the window: names and comments belong to the actions window,
// pages to an HTML window, the rest to the action's editor. The result may be null, which
// ShowMatchInFile handles.
QWidget* CFindDialog::WindowForMatch(CActionItem& item) {
    const int32_t id = match_.GetPropertyId();
    if (id == action_property::kName) {
        actionsWindow_->SelectActionItem(&item);
        return actionsWindow_;
    }
    if (id == action_property::kComment) {
        if (CWinQueryDocument* document = FileDocument()) document->SetCurrentItem(&item);
        actionsWindow_->ShowActionProperties(&item);
        return actionsWindow_;
    }
    if (IsHtmlPage(id)) {
        if (IActionWindowServices* services = GetActionWindowServices())
            services->OpenHtmlWindow(id, FileDocument(), &item);
        // The item is asked for its window whether or not one was just opened, so missing services
        // or a failed opening show up as null.
        return item.GetHtmlWindow();
    }
    actionsWindow_->OpenAction(&item);
    return item.GetEditorWindow();
}

bool CFindDialog::ShowMatchInFile(CActionItem& item) {
    QWidget* window = WindowForMatch(item);
    if (window == nullptr) {
        newSearch_ = true;
        return false;
    }
    // The former window closes only once the new one exists, and stays when both are the same, as
    // with two matches in one action's editor.
    CloseLastShownWindow(window);
    if (auto* editor = dynamic_cast<CActionWindow*>(window)) {
        editor->ShowFoundText(match_);
    } else if (auto* html = dynamic_cast<CMDIChildHTMLWnd*>(window)) {
        CText page;
        engine_->GetText(page);
        const TextPlaces places = HtmlWindowPlaces(engine_->CurrentEncoding());
        // Line ends shift the place: in a page stored as "a", LF, "b", the match "b" at position 2
        // is at 3 in the window, where the line end takes two characters. Start and end are
        // converted separately, so line ends inside the match count in its length.
        const int start = WidgetPositionOfSearched(StoredBytes(page), match_.GetPosition(), places);
        const int end =
            WidgetPositionOfSearched(StoredBytes(page), match_.GetPosition() + match_.GetLength(), places);
        html->ShowFoundTextInActiveView(start, end - start);
        activateWindow();
    } else if (window == actionsWindow_) {
        actionsWindow_->ShowFoundInProperties(match_);
    }
    lastShownWindow_ = window;
    return true;
}

void CFindDialog::CloseLastShownWindow(QWidget* next) {
    QWidget* last = lastShownWindow_;
    if (last == nullptr || last == next) return;
    // Forgotten before it is closed, so nothing that runs during the close finds it as the window
    // last shown. An actions window is not closed; it only hides the properties it showed.
    lastShownWindow_ = nullptr;
    if (auto* editor = dynamic_cast<CActionWindow*>(last))
        editor->CloseFrame();
    else if (auto* html = dynamic_cast<CMDIChildHTMLWnd*>(last))
        html->close();
    else if (auto* actions = dynamic_cast<CActionsWindow*>(last))
        actions->HideFoundProperties();
}

// ---- Project ----

bool CFindDialog::FindInProject() {
    // Listing, a scan or a read under way goes on with the search once it ends.
    if (GetProjectFiles() == nullptr || IsBusy()) return false;
    // A negative index marks a new pass. Later calls, including those from ResumeSearch, find the
    // index set and go on from that file.
    if (projectItemIndex_ < 0) {
        // A new pass reads the files again: they may have changed since the last one.
        ForgetProjectScan();
        engine_->SetText(CText());
        projectItemIndex_ = 0;
        newSearch_ = true;
    }
    // The window of the file holding the last match is searched on before the files are listed again.
    if (actionsWindow_ || projectTextView_) {
        if (SearchProjectFile(projectFile_)) return true;
        // False while busy means that a worker or a file's reading has begun. The file and index
        // must stay as they are, or the resumed search would skip this file.
        if (IsBusy()) return false;
        LeaveProjectFile();
        ++projectItemIndex_;
    }
    // A call resumed after the last slice finds the listing complete and does not list again. One
    // slice may also hold everything, and then the search goes on in this same call.
    if (!listing_.complete) StartProjectListing();
    if (!listing_.complete) return false;
    // Each step lists the files again.
    ProjectListing listing = std::exchange(listing_, {});
    const bool found = FindInListedFiles(listing);
    // Gives up this step's share of the list. If a scan was started, scanned_ and the worker still
    // hold it.
    FreeOffUiThread(listing.files);
    return found;
}

bool CFindDialog::FindInListedFiles(const ProjectListing& listing) {
    // Asked once for the step, not for every file: the files were compared with the scanned ones as listed.
    const bool scanned = ScanCovers(listing);
    const auto count = int32_t(listing.files->size());
    while (projectItemIndex_ < count) {
        projectFile_ = listing.Item(projectItemIndex_);
        // A file no window shows is opened only when a scan off the UI thread found a match in it.
        if (!projectFile_.view) {
            const std::optional<bool> holdsMatch = ScannedHoldsMatch(scanned);
            // No answer for this file yet: the scan starts at it, and the resumed search comes
            // back to the same index with the answer.
            if (!holdsMatch) {
                StartProjectScan(listing);
                return false;
            }
            // The files the scan found no match in are passed over up to the next one a window shows.
            if (!*holdsMatch) {
                // Say a scan from 5 found its first match at 9, and a window shows file 7. From 5
                // the search jumps to 7 and looks in its window, from 8 it jumps to 9 and opens
                // it, and at 10 it needs a new scan. When nothing was found, scanMatch_ is the
                // file count and the loop can end.
                projectItemIndex_ = std::min(listing.NextShown(projectItemIndex_), scanMatch_);
                continue;
            }
        }
        if (SearchProjectFile(projectFile_)) return true;
        if (IsBusy()) return false;
        LeaveProjectFile();
        ++projectItemIndex_;
    }
    return false;
}

void CFindDialog::LeaveProjectFile() {
    QWidget* window =
        projectTextView_ ? static_cast<QWidget*>(projectTextView_.data()) : actionsWindow_.data();
    CloseUnlessModified(window);
    // Also done when the window stayed open for its unsaved changes, so that CloseLastShownWindow
    // leaves it alone later.
    if (lastShownWindow_ == window) lastShownWindow_ = nullptr;
    newSearch_ = true;
    // Makes the next application file begin with its document properties.
    actionIndex_ = -1;
    actionsWindow_ = nullptr;
    projectTextView_ = nullptr;
}

void CFindDialog::StartProjectListing() {
    // The function runs only when more than one slice is needed. By then listing_ is complete, so
    // the resumed FindInProject goes straight to the files.
    const bool listed = ListProjectFiles([this] {
        ShowBusy(false);
        ResumeSearch();
    });
    if (!listed) ShowBusy(true);
}

// A project must be open, since its files are used unchecked here; FindInProject makes sure of
// that first.
bool CFindDialog::ListProjectFiles(std::function<void()> then) {
    BeginListing(GetProjectFiles()->ProjectFilePath());
    if (ListProjectSlice()) return true;
    afterListing_ = std::move(then);
    return false;
}

void CFindDialog::BeginListing(const QString& projectPath) {
    FreeOffUiThread(listing_.files);
    listing_ = {};
    listing_.files = std::make_shared<ProjectScanList>();
    listing_.projectPath = projectPath;
}

bool CFindDialog::ListProjectSlice() {
    // Here true comes with complete still false, so FindInProject stops without waiting for
    // another slice.
    IProjectFiles* files = GetProjectFiles();
    // Without the project the search ends; with another one it lists that one from its start.
    if (files == nullptr) return true;
    if (files->ProjectFilePath() != listing_.projectPath) BeginListing(files->ProjectFilePath());
    ProjectFileSlice slice = files->SearchableFileItemsFrom(listing_.position, filesListedPerSlice_);
    ProjectScanList& listed = *listing_.files;
    // Entries are added in file order, so views stays sorted by index, which the binary searches
    // in Item and NextShown need.
    for (ProjectFileItem& item : slice.items) {
        const auto index = int32_t(listed.size());
        const bool shown = !item.view.isNull();
        if (shown) listing_.views.emplace_back(index, item.view);
        // Files before the scan's start do not matter, and one difference settles it for the whole
        // listing. A file added at the end fails the size test here; one removed from the end goes
        // unnoticed here and is caught by the size comparison in ScanCovers. The path is compared
        // before it is moved into the list below.
        if (listing_.matchesScan && scanned_ && index >= scanFrom_)
            listing_.matchesScan =
                size_t(index) < scanned_->size() && (*scanned_)[size_t(index)].path == item.path;
        listed.push_back({std::move(item.path), item.kind, shown});
    }
    listing_.position = slice.next;
    listing_.complete = slice.ended;
    if (!slice.ended) listingSlice_.start();
    return slice.ended;
}

ProjectFileItem CFindDialog::ProjectListing::Item(int32_t index) const {
    const ProjectScanFile& file = (*files)[size_t(index)];
    // With windows on files 3 and 7, index 7 finds its own entry, while index 5 lands on 7 and so
    // has no window. A window closed since the listing reads as null, and its file then counts as
    // not shown.
    const auto shown = std::lower_bound(views.begin(), views.end(), index,
                                        [](const auto& view, int32_t at) { return view.first < at; });
    QWidget* view = shown != views.end() && shown->first == index ? shown->second.data() : nullptr;
    return {file.path, file.kind, view};
}

int32_t CFindDialog::ProjectListing::NextShown(int32_t index) const {
    // Strictly after index, so the caller's loop moves forward: with windows on 3 and 7, 3 gives 7
    // and 7 gives the file count.
    const auto next = std::upper_bound(views.begin(), views.end(), index,
                                       [](int32_t at, const auto& view) { return at < view.first; });
    return next != views.end() ? next->first : int32_t(files->size());
}

bool CFindDialog::ScanCovers(const ProjectListing& listing) const {
    if (!scanned_ || scanFrom_ < 0 || !listing.matchesScan || scanned_->size() != listing.files->size())
        return false;
    // The pattern is compared as well, because a find text or option changed between two steps
    // makes the scan's answers worthless.
    return scannedPattern_.text == findText_ && scannedPattern_.ignoreCase == (matchCase_ == 0) &&
           scannedPattern_.regularExpression == (regularExpression_ != 0);
}

std::optional<bool> CFindDialog::ScannedHoldsMatch(bool scanCoversFiles) const {
    const int32_t index = projectItemIndex_;
    // The scan stops at its first match, so it says nothing about files behind scanMatch_, nor
    // about those before its start. Between the two, only the file at scanMatch_ holds a match.
    if (!scanCoversFiles || scanMatch_ < 0 || index < scanFrom_ || index > scanMatch_) return std::nullopt;
    return index == scanMatch_;
}

void CFindDialog::StartProjectScan(const ProjectListing& listing) {
    FreeOffUiThread(scanned_);
    // The worker reads this list without a lock. That works because FindInProject has already
    // taken it out of listing_, so no later slice is added to it.
    scanned_ = listing.files;
    scannedPattern_ = {findText_, matchCase_ == 0, regularExpression_ != 0};
    scanFrom_ = projectItemIndex_;
    scanMatch_ = -1;
    // Shared with the worker, which may still write its result after the dialog has abandoned the
    // work or is gone.
    auto found = std::make_shared<std::atomic<int32_t>>(-1);
    work_.Start([files = scanned_, from = size_t(scanFrom_), pattern = scannedPattern_,
                 found](CStopFlag& stop) { *found = FirstFileWithMatch(*files, from, pattern, stop); },
                [this, found] { EndProjectScan(*found); });
    ShowBusy(true);
}

// The search goes on from where it stood, now that it knows which file to open.
void CFindDialog::EndProjectScan(int32_t found) {
    ShowBusy(false);
    // Must be set before the search resumes, which would otherwise find no answer and start the
    // same scan again.
    scanMatch_ = found;
    ResumeSearch();
}

// Work under way ends on its own, its result unused, a file being read is no longer waited for and a
// Replace All goes no further; the search stays where it stood.
void CFindDialog::ForgetProjectScan() {
    // Asked first, because the lines below clear everything that IsBusy() looks at.
    if (IsBusy()) ShowBusy(false);
    work_.Abandon();
    Disconnect(searchWatch_);
    // The abandoned search keeps the engine it had until it ends; the next search starts anew.
    if (std::exchange(engineLent_, false)) {
        // Replacing the engine is enough, as specifications get it anew in each step. The fresh
        // one holds no text, hence the new search.
        engine_ = std::make_shared<CFindSearchEngine>();
        newSearch_ = true;
    }
    fileWait_.stop();
    afterFileRead_ = nullptr;
    awaitingFile_ = false;
    replaceAllRunning_ = false;
    listingSlice_.stop();
    afterListing_ = nullptr;
    scanFrom_ = -1;
    scanMatch_ = -1;
    ReleaseProjectLists();
}

void CFindDialog::ReleaseProjectLists() {
    FreeOffUiThread(listing_.files);
    // Also puts the position and the complete flag back, so the next step lists from the project's
    // first file.
    listing_ = {};
    FreeOffUiThread(scanned_);
}

bool CFindDialog::IsStillReading(QWidget* window) {
    // An actions window answers for itself and a text view through its document. Null or any other
    // window counts as not reading.
    if (auto* actions = dynamic_cast<CActionsWindow*>(window)) return actions->IsAwaitingFile();
    const auto* text = dynamic_cast<CTextEditView*>(window);
    const CTextEditDocument* document = text != nullptr ? text->GetTextDocument() : nullptr;
    return document != nullptr && document->IsReading();
}

void CFindDialog::AwaitProjectFile(QWidget* window, std::function<void(bool shown)> then) {
    // Held weakly, so that a window closed during the wait reads as null in CheckAwaitedFile.
    awaitedWindow_ = window;
    afterFileRead_ = std::move(then);
    awaitingFile_ = true;
    ShowBusy(true);
    fileWait_.start();
}

void CFindDialog::CheckAwaitedFile() {
    if (awaitedWindow_ != nullptr && IsStillReading(awaitedWindow_)) return;
    // The function is taken out and the waiting state cleared before it runs. It may wait for
    // another file and store a new function, and FindInProject would return at once if the dialog
    // still counted as busy.
    const std::function<void(bool shown)> then = std::exchange(afterFileRead_, nullptr);
    const bool shown = awaitedWindow_ != nullptr;
    fileWait_.stop();
    awaitingFile_ = false;
    // Replace All may still be running, in which case the button stays Stop.
    if (!IsBusy()) ShowBusy(false);
    then(shown);
}

// The search goes on in the file once its window shows it, or with the next file when the window closed.
void CFindDialog::GoOnAfterFileRead(bool shown) {
    // Does what LeaveProjectFile does, except that there is no window left to close. When the file
    // was read, the window and index are kept, and the resumed search enters that same file.
    if (!shown) {
        actionsWindow_ = nullptr;
        projectTextView_ = nullptr;
        newSearch_ = true;
        actionIndex_ = -1;
        ++projectItemIndex_;
    }
    ResumeSearch();
}

bool CFindDialog::SearchProjectFile(const ProjectFileItem& item) {
    if (item.kind == ProjectFileKind::ApplicationFile) {
        // The window is kept from one step to the next. At first the one already open is taken,
        // and otherwise the file is opened by its path. If that fails, the false without busy
        // makes the caller move on to the next file.
        if (!actionsWindow_) {
            actionsWindow_ = dynamic_cast<CActionsWindow*>(item.view.data());
            if (!actionsWindow_)
                actionsWindow_ = dynamic_cast<CActionsWindow*>(OpenProjectFile(item.path, true));
            if (!actionsWindow_) return false;
        }
        if (actionsWindow_->IsAwaitingFile()) {
            AwaitProjectFile(actionsWindow_, [this](bool shown) { GoOnAfterFileRead(shown); });
            return false;
        }
        return FindInFile();
    }
    if (!projectTextView_) {
        projectTextView_ = dynamic_cast<CTextEditView*>(item.view.data());
        if (!projectTextView_)
            projectTextView_ = dynamic_cast<CTextEditView*>(OpenProjectFile(item.path, true));
        if (!projectTextView_) return false;
    }
    if (IsStillReading(projectTextView_)) {
        AwaitProjectFile(projectTextView_, [this](bool shown) { GoOnAfterFileRead(shown); });
        return false;
    }
    CTextEditWindow& editor = projectTextView_->Editor();
    // From the top matters only for a file's first search, where the caret is ignored; later steps
    // go on from the match.
    if (!FindInEditor(editor, true)) return false;
    editor.setFocus();
    CloseLastShownWindow(projectTextView_);
    lastShownWindow_ = projectTextView_.data();
    return true;
}

void CFindDialog::CloseUnlessModified(QWidget* window) {
    auto* view = dynamic_cast<View*>(window);
    // Anything without a document stays open, as does a window with unsaved changes. Null is
    // allowed, since the cast then gives null.
    if (view == nullptr || view->GetDocument() == nullptr || view->GetDocument()->IsModified()) return;
    if (MdiChildFrame* frame = view->ParentFrame()) frame->close();
}
