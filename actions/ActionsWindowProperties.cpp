// The Properties bar of the actions window: the pages of the selected action or of the application file,
// and the pages that show and replace find matches.

#include "actions/ActionItem.h"
#include "actions/ActionsWindow.h"
#include "actions/ActionsWindowPages.h"
#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "model/ApplicationFileFormat.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/SearchEngine.h"
#include "platform/ModelText.h"
#include "platform/Resources.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/ActionPropertyPages.h"
#include "shell/FilePropertyPages.h"
#include "shell/VessaDocument.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/services/MainWindowServices.h"

namespace {

// The file's texts on the General page, title to the last before the comment.
bool IsFileGeneralText(int32_t property) {
    // The test relies on the ids from title to comment forming one run. kComment itself fails it,
    // because the file's comment has a page of its own and callers handle it separately.
    return property >= document_property::kTitle && property < document_property::kComment;
}

// The result can be null, so each use below either tests it first or stands behind BarVisible(),
// which does.
IMainWindowServices* Frame() {
    return GetMainWindowServices();
}

// Whether two texts are the same with their line ends compared as CR, whichever form each uses.
bool SameLines(QString left, QString right) {
    // Both texts are taken by value, so the replacing changes copies only. "a\r\nb" and "a\rb"
    // compare equal; a bare LF is left as it is and still counts as a difference.
    return left.replace(QStringLiteral("\r\n"), QStringLiteral("\r")) ==
           right.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
}

bool BarVisible() {
    return Frame() != nullptr && Frame()->IsPropertiesBarVisible();
}

}  // namespace

QList<CPropertyDlgPage*> CActionsWindow::ActionPages(CActionItem* item) {
    return pages_->action.PagesFor(item, CanModify(true));
}

// Fills the pages anew from the document on each call and returns them in the form the Properties
// bar takes. The list holds plain pointers; pages_ goes on owning the pages.
QList<CPropertyDlgPage*> CActionsWindow::FilePages() {
    auto* document = dynamic_cast<CVessaDocument*>(GetDocument());
    // The path stays empty for a document without one, while the name shown falls back in steps:
    // path, document title, then the resource text.
    QString path = document != nullptr ? document->PathName() : QString();
    QString display = path;
    if (display.isEmpty() && document != nullptr) display = document->Title();
    if (display.isEmpty()) display = LoadResourceString(FrameworkIds::IDS_UNTITLED);
    const bool editable = CanModify(true);
    const QList<CPropertyFilePageBase*> pages = pages_->FilePages();
    for (CPropertyFilePageBase* page : pages) {
        page->SetDocument(queryDocument_);
        page->SetWindow(this);
        page->SetFileName(display);
        page->SetPath(path);
        page->SetEditable(editable);
    }
    if (document != nullptr) pages_->file->SetLastModified(document->GetFileTimeText());
    // A second loop, so that each page has its document, path and editable state, and the first
    // one its file time, before anything is loaded.
    for (CPropertyFilePageBase* page : pages) {
        page->LoadFromObject();
        // A page whose window has not been created has no controls to update yet, so only its
        // members are loaded.
        if (page->IsCreated()) page->UpdateData(false);
    }
    return {pages.begin(), pages.end()};
}

// Returns an empty list when nothing or more than one node is selected. The caption is then left
// untouched, so callers must look at the list first.
QList<CPropertyDlgPage*> CActionsWindow::SelectionPages(QString& caption) {
    const QList<QTreeWidgetItem*> selected = tree_.selectedItems();
    if (selected.size() != 1) return {};
    if (selected.front() == tree_.RootNode()) {
        caption = LoadResourceString(AppIds::IDS_APPLICATION_FILE_PROPERTIES);
        return FilePages();
    }
    caption = LoadResourceString(AppIds::IDS_ACTION_PROPERTIES);
    return ActionPages(CActionTreeCtrl::ItemOf(selected.front()));
}

// Unlike SelectionPages(), this has an answer for every selection: no node, several nodes and the
// root all lead to the application file's pages.
void CActionsWindow::ToggleProperties() {
    if (Frame() == nullptr) return;
    const QList<QTreeWidgetItem*> selected = tree_.selectedItems();
    if (selected.size() == 1 && selected.front() != tree_.RootNode()) {
        Frame()->ShowPropertiesPages(ActionPages(CActionTreeCtrl::ItemOf(selected.front())),
                                     LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));
    } else {
        Frame()->ShowPropertiesPages(FilePages(),
                                     LoadResourceString(AppIds::IDS_APPLICATION_FILE_PROPERTIES));
    }
}

bool CActionsWindow::CanShowProperties() const {
    // With the bar open the answer is yes whatever is selected, so that the command can still
    // close it. Otherwise at most one node may be selected and no rename may be under way.
    return BarVisible() || (tree_.selectedItems().size() <= 1 && !tree_.IsRenaming());
}

void CActionsWindow::OnTreeSelectionChanged() {
    // The document's current item follows the tree even while the bar is hidden; only the refresh
    // below depends on the bar.
    if (CWinQueryDocument* document = GetQueryDocumentWindow())
        document->SetCurrentItem(tree_.GetSelectedActionItem());
    RefreshPropertiesBar();
}

void CActionsWindow::RefreshPropertiesBar() {
    // Collecting the pages also loads them from the document, so it is skipped while nobody can
    // see them.
    if (!BarVisible()) return;
    QString caption;
    const QList<CPropertyDlgPage*> pages = SelectionPages(caption);
    // An empty list clears the bar, which would otherwise go on showing the pages of an earlier
    // selection.
    if (pages.isEmpty())
        Frame()->ClearPropertiesPages();
    else
        Frame()->SetPropertiesPages(pages, caption);
}

// Shows the pages of the item passed in, whatever the tree has selected, and opens the bar if
// needed. HideFoundProperties() is the counterpart that closes it and resets the flag.
void CActionsWindow::ShowActionProperties(CActionItem* item) {
    if (Frame() == nullptr) return;
    if (!BarVisible()) Frame()->ShowPropertiesBar(true);
    Frame()->SetPropertiesPages(ActionPages(item), LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));
    foundTextShown_ = true;
}

void CActionsWindow::HideFoundProperties() {
    // The toggle hides the bar only because it is known to be visible; without the test it would
    // open a hidden one.
    if (BarVisible()) Frame()->TogglePropertiesBar();
    foundTextShown_ = false;
}

// Only a match in the file's General texts brings up the bar and its pages here. A match in either
// comment goes straight to the page that holds it.
void CActionsWindow::ShowFoundInProperties(const CActionMatch& match) {
    if (Frame() == nullptr) return;
    const int32_t property = match.GetPropertyId();
    if (property == action_property::kComment) {
        pages_->action.General()->ShowMatch(match);
    } else if (IsFileGeneralText(property)) {
        if (!BarVisible()) Frame()->ShowPropertiesBar(true);
        // FilePages() reloads the fields, so the pages are set before the match is shown in one of
        // them.
        Frame()->SetPropertiesPages(FilePages(), LoadResourceString(AppIds::IDS_APPLICATION_FILE_PROPERTIES));
        pages_->file->ShowMatch(match);
    } else if (property == document_property::kComment) {
        pages_->comments->ShowMatch(match);
    }
}

// A name goes to the tree as a rename with the whole new text. For the other properties the page
// puts the replacement into its field, and wholeText serves as the result to expect.
bool CActionsWindow::ReplaceInProperties(const CActionMatch& match, const QString& replacement,
                                         const QString& wholeText) {
    const int32_t property = match.GetPropertyId();
    if (property == action_property::kName) return RenameSelectedTo(wholeText);
    // A property that none of the branches below handles keeps this value and is reported through
    // TellRefusal().
    EditReplacement result = EditReplacement::kNotShown;
    if (property == action_property::kComment)
        result = pages_->action.General()->ReplaceMatch(replacement);
    else if (property == document_property::kComment)
        result = pages_->comments->ReplaceMatch(replacement);
    else if (IsFileGeneralText(property))
        result = pages_->file->ReplaceMatch(match, replacement);
    if (!TellRefusal(result)) return false;
    // The page stores what its field took: read the property back.
    if (SameLines(StoredProperty(property), wholeText)) return true;
    // Reached when the stored text differs from the expected one by more than its line ends, so
    // the caller does not count the replacement as done.
    return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_TAKEN);
}

bool CActionsWindow::RenameSelectedTo(const QString& name) {
    CActionItem* item = tree_.GetSelectedActionItem();
    if (item == nullptr) return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    // The tree cuts a name to what its record holds: a cut name would change more than the match.
    QByteArray stored;
    // The length is counted in encoded bytes, not characters: ten accented letters take 20 bytes
    // in UTF-8. The encoding is that of the present name, and a name it cannot hold is refused
    // here as well.
    if (name.isEmpty() || !EncodeModelText(name, EncodingOf(item->StoredName()), &stored) ||
        stored.size() > qsizetype(kMaxActionNameLength))
        return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_TAKEN);
    // The tree says itself why it refuses a name (another action has it, or the file cannot change).
    return tree_.RenameSelected(name) && item->GetName() == name;
}

// The action's comment is read from the selected item, any other property from the application
// file. If the item, its specification or the document is absent, the result is an empty text.
QString CActionsWindow::StoredProperty(int32_t property) const {
    CText text;
    if (property == action_property::kComment) {
        const CActionItem* item = tree_.GetSelectedActionItem();
        if (item != nullptr && item->GetSpecification() != nullptr)
            item->GetSpecification()->GetProperty(text, property, 0);
    } else if (queryDocument_ != nullptr) {
        queryDocument_->GetProperty(text, property, 0);
    }
    return TextToString(text);
}
