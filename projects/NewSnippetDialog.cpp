/*
 * Asks for a snippet name and a folder, and keeps both in fields that the caller reads once the
 * dialog has closed. The constructor builds the controls and proposes a free name, while the
 * folder tree is read from disk at the first show. Typing passes a filter that takes back
 * forbidden characters, and OK goes through only if the name is free in the selected folder. A
 * folder's path is not stored in its tree item but rebuilt from the labels above it, so labels
 * have to match the names on disk.
 */
#include "projects/NewSnippetDialog.h"

#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "projects/Snippet.h"
#include "projects/SnippetSources.h"
#include "projects/SnippetView.h"
#include "projects/resources/SnippetIds.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

using namespace SnippetIds;

namespace {

bool HasForbiddenCharacter(const QString& text) {
    // The NUL test is needed because strchr also finds the terminator of its list and would report
    // NUL as forbidden. The 0x80 test keeps the cast to char from cutting a wide character down to
    // another one: U+012F would be looked up as 0x2F, the slash.
    for (QChar character : text)
        if (character.unicode() != 0 && character.unicode() < 0x80 &&
            std::strchr(kForbiddenNameCharacters, char(character.unicode())))
            return true;
    return false;
}

}  // namespace

CNewSnippetDialog::CNewSnippetDialog(const QString& snippetRoot, CSnippetView* snippetView,
                                     const QString& folderPath, QWidget* parent)
    : QDialog(parent),
      root_(snippetRoot),
      snippetView_(snippetView),
      folderPath_(folderPath.isEmpty() ? MySnippetsFolder(snippetRoot) : folderPath),
      nameEdit_(new QLineEdit(this)),
      folderTree_(new QTreeWidget(this)) {
    const DialogInfo* info = Resources::Instance().Dialog(IDD_NEW_SNIPPET);
    setWindowTitle(info ? info->caption : QString());
    // Without a view the proposed name stays empty and the edit field starts blank.
    if (snippetView_ != nullptr)
        name_ = snippetView_->MakeUniqueNameInFolder(folderPath_, LoadResourceString(IDS_UNTITLED));
    // The last text that passed the filter, which OnNameChanged puts back when an edit is refused.
    previousName_ = name_;

    auto* columns = new QHBoxLayout(this);
    auto* fields = new QVBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(nameEdit_);
    SetControlId(nameEdit_, IDC_SNIPPET_NAME_EDIT);
    nameEdit_->setMaxLength(kNameLimit);
    nameEdit_->setText(name_);
    auto* folderLabel = new QLabel(QStringLiteral("Create in this &folder:"), this);
    folderLabel->setBuddy(folderTree_);
    SetControlId(folderTree_, IDC_SNIPPET_FOLDER_TREE);
    folderTree_->header()->hide();
    fields->addWidget(nameLabel);
    fields->addWidget(nameEdit_);
    fields->addWidget(folderLabel);
    fields->addWidget(folderTree_);
    columns->addLayout(fields, 1);
    auto* buttons = new QVBoxLayout;
    AddOkCancelButtons(this, buttons);
    buttons->addStretch();
    columns->addLayout(buttons);
    // textEdited is sent for the user's edits and not for setText, so restoring the old text
    // inside OnNameChanged does not call it again.
    connect(nameEdit_, &QLineEdit::textEdited, this, [this](const QString& text) { OnNameChanged(text); });
}

void CNewSnippetDialog::showEvent(QShowEvent* event) {
    if (!initialized_) OnInitDialog();
    QDialog::showEvent(event);
}

void CNewSnippetDialog::OnInitDialog() {
    if (initialized_) return;
    // The dialog can be shown more than once, and this method can also be called before the first
    // show; without the flag the tree would be filled twice.
    initialized_ = true;
    const QString mySnippets = MySnippetsFolder(root_);
    auto* top = new QTreeWidgetItem(folderTree_, {LoadResourceString(IDS_MY_SNIPPETS)});
    top->setIcon(0, QIcon::fromTheme(QStringLiteral("folder")));
    folderItems_[mySnippets] = top;
    AddFolders(top, mySnippets);
    top->setExpanded(true);
    // Found by exact spelling, final slash included. When the path is not in the tree no item is
    // selected here.
    if (const auto found = folderItems_.find(folderPath_); found != folderItems_.end())
        folderTree_->setCurrentItem(found->second);
    // The proposed name is there to be typed over.
    nameEdit_->setFocus();
    nameEdit_->selectAll();
}

void CNewSnippetDialog::AddFolders(QTreeWidgetItem* parent, const QString& path) {
    for (const QString& name : QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Skipping the folder here leaves out everything below it too, since the recursion is not
        // reached.
        if (name.startsWith(QLatin1Char('.'))) continue;
        auto* item = new QTreeWidgetItem(parent, {name});
        item->setIcon(0, QIcon::fromTheme(QStringLiteral("folder")));
        // The path passed in must already end in a slash, as the name is appended directly; each
        // key made here ends in one too and serves the next level.
        const QString subfolder = path + name + QLatin1Char('/');
        folderItems_[subfolder] = item;
        AddFolders(item, subfolder);
    }
}

// A forbidden character is refused as it is typed: the name and the caret stay as they were.
void CNewSnippetDialog::OnNameChanged(const QString& text) {
    if (HasForbiddenCharacter(text)) {
        MessageBeep();
        // With "ab" accepted and one forbidden character typed after the a, the text has 3
        // characters and the caret is at 2: added is 1 and the caret goes back to 1. Replacing a
        // selection can make the text shorter; added is then negative and counts as 0.
        const int added = int(text.size() - previousName_.size());
        const int caret = std::max(0, nameEdit_->cursorPosition() - std::max(0, added));
        nameEdit_->setText(previousName_);
        nameEdit_->setCursorPosition(std::min(caret, int(previousName_.size())));
        return;
    }
    previousName_ = text;
    name_ = text;
}

QString CNewSnippetDialog::SelectedFolderPath() const {
    QTreeWidgetItem* item = folderTree_->currentItem();
    if (item == nullptr) return QString();
    QStringList labels;
    // Climbing from the item to the top puts each label in front: B inside A under the top item
    // gives root_ + "top/A/B/". This relies on the top label being the folder's real name directly
    // under root_.
    for (; item != nullptr; item = item->parent()) labels.prepend(item->text(0));
    return root_ + labels.join(QLatin1Char('/')) + QLatin1Char('/');
}

void CNewSnippetDialog::accept() {
    name_ = nameEdit_->text();
    const QString folder = SelectedFolderPath();
    // The view judges the name against the selected folder; with no view, being non-empty is
    // enough.
    const bool free =
        snippetView_ != nullptr ? snippetView_->IsNameFreeInFolder(folder, name_) : !name_.isEmpty();
    if (!free) {
        // When the notice returns false, the dialog's members are not touched again.
        if (!NoticeFor(this, IDS_NAME_IN_USE, MB_OK)) return;
        nameEdit_->setFocus();
        return;
    }
    QDialog::accept();
}

void CNewSnippetDialog::done(int result) {
    // QDialog sends both OK and Cancel through done, so the folder is recorded either way. With
    // nothing selected the earlier path stays.
    if (folderTree_->currentItem() != nullptr) folderPath_ = SelectedFolderPath();
    QDialog::done(result);
}
