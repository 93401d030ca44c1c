/*
 * Edits where a branch goes: the application file, the action in it, that file's path on the
 * server, and whether to return afterwards. RefreshFromAction loads the specification. A target in
 * another file is read while the window stays in use: ReadTarget starts the read, JudgeTargetRead
 * reports problems, and a step passed along fills the list and tree. targetPath_ and
 * destinationName_ hold the target for as long as the controls cannot show it, so a save in the
 * meantime does not lose it. A newer read or choice abandons the one under way. Messages and file
 * dialogs may outlast the window, so its members are used after them only once a guarded pointer
 * has been checked.
 */
#include "actions/BranchActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionTypes.h"
#include "actions/ActionsWindow.h"
#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "platform/OwnedDialog.h"
#include "controls/SmartEdit.h"
#include "model/ActionTree.h"
#include "model/DataFile.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/SearchEngine.h"
#include "model/WatchedReadFile.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/Application.h"
#include "platform/DialogControls.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/MdiFrameWindow.h"
#include "platform/ModelText.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppFileIds.h"
#include "shell/services/ProjectServices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>

using namespace ActionIds;
using namespace AppFileIds;
using namespace model_status;

namespace {

constexpr ResourceId kBranchForm = 163;
constexpr uint32_t kIfKind = FourCC("if  ");
constexpr uint32_t kElseIfKind = FourCC("elif");
constexpr uint32_t kElseKind = FourCC("else");

QString Shown(const CText& text) {
    return TextToString(text);
}

// The parent an action of a read file is placed under: an Else If or Else sits beside its If, anything
// else under the action that holds its container.
QString ParentNameOf(const ActionTreeNode* node) {
    // The tree alternates between actions and the containers that hold their children, so going
    // from an action to the one above it takes two steps.
    const uint32_t kind = node->specification->GetTypeCode();
    if (kind != kElseIfKind && kind != kElseKind) {
        const ActionTreeNode* container = node->parent;
        return container != nullptr && container->specification != nullptr
                   ? Shown(container->specification->ParentName())
                   : QString();
    }
    const ActionTreeNode* action = node;
    // Climbs past Else Ifs to the action that starts the chain. In an If holding an Else If that
    // holds an Else, the Else passes the Else If and stops at the If; the container of that If
    // then names the parent, so the three appear side by side.
    do {
        const ActionTreeNode* container = action->parent;
        action = container != nullptr ? container->parent : nullptr;
    } while (action != nullptr && !action->IsRoot() && action->specification != nullptr &&
             action->specification->GetTypeCode() == kElseIfKind);
    if (action == nullptr || action->specification == nullptr) return {};
    if (action->specification->GetTypeCode() == kIfKind) {
        const ActionTreeNode* container = action->parent;
        return container->specification != nullptr ? Shown(container->specification->ParentName())
                                                   : QString();
    }
    // If the climb ends at something other than an If, that action itself becomes the parent.
    return Shown(action->specification->Name());
}

}  // namespace

CBranchActionWindow::CBranchActionWindow(QWidget* parent)
    : CActionWindow(kBranchForm, parent),
      serverPathEdit_(new QLineEdit(this)),
      tree_(this),
      sameFolderButton_(new QRadioButton(QStringLiteral("&Same as this file's"), this)),
      otherPathButton_(new QRadioButton(QStringLiteral("&Other:"), this)),
      serverGroup_(new QButtonGroup(this)),
      fileList_(new QComboBox(this)),
      returnCheck_(new QCheckBox(QStringLiteral("&Return to next action after branch"), this)) {
    auto* actionLabel = new QLabel(QStringLiteral("A&ction:"), this);
    actionLabel->setBuddy(&tree_);
    auto* fileLabel = new QLabel(QStringLiteral("A&pplication File:"), this);
    fileLabel->setBuddy(fileList_);
    auto* group = new QGroupBox(QStringLiteral("File path on server"), this);
    // The radio buttons and the path edit are siblings of the box, not its children. They were
    // created earlier, so the box would cover them if it were not lowered.
    group->lower();
    new CSmartEdit(serverPathEdit_);
    for (auto [control, id] :
         std::initializer_list<std::pair<QWidget*, int>>{{actionLabel, kActionLabel},
                                                         {&tree_, kTree},
                                                         {fileLabel, kFileLabel},
                                                         {fileList_, kFileList},
                                                         {group, kServerGroup},
                                                         {sameFolderButton_, kSameFolderButton},
                                                         {otherPathButton_, kOtherPathButton},
                                                         {serverPathEdit_, kServerPathEdit},
                                                         {returnCheck_, kReturnCheck}}) {
        SetControlId(control, id);
        // LayoutControls() moves several of these without giving a size, so each starts with the
        // size its text needs.
        control->resize(control->sizeHint());
    }
    serverGroup_->addButton(sameFolderButton_);
    serverGroup_->addButton(otherPathButton_);
    // Qt sends activated, clicked and textEdited for what the user does, not for setCurrentIndex,
    // setChecked or setText. Filling the controls from the action is therefore not reported as an
    // edit.
    connect(fileList_, &QComboBox::activated, this, [this] { OnFileChosen(); });
    connect(sameFolderButton_, &QRadioButton::clicked, this, [this] {
        // The edit is enabled only while the other button is in force. If it is already disabled,
        // this click changes nothing and must not mark the path as edited.
        if (!serverPathEdit_->isEnabled()) return;
        serverPathEdit_->setEnabled(false);
        serverPathEdit_->clear();
        serverPathEdited_ = true;
        NotifyActionChanged();
    });
    connect(otherPathButton_, &QRadioButton::clicked, this, [this] {
        if (serverPathEdit_->isEnabled()) return;
        serverPathEdit_->setEnabled(true);
        serverPathEdited_ = true;
        NotifyActionChanged();
    });
    connect(returnCheck_, &QCheckBox::clicked, this, [this] { NotifyActionChanged(); });
    connect(serverPathEdit_, &QLineEdit::textEdited, this, [this] {
        serverPathEdited_ = true;
        NotifyActionChanged();
    });
    OnCommand(ID_GO_TO_DESTINATION, [this] { GoToDestination(); });
    CommandTarget::OnUpdate(ID_GO_TO_DESTINATION,
                            [this](CommandUI& ui) { ui.Enable(!tree_.GetDestinationName().isEmpty()); });
}

CBranchActionWindow::~CBranchActionWindow() = default;

QString CBranchActionWindow::FileNameOf(const QString& path) {
    // Either kind of slash ends the folder part. Without a slash both searches give -1, and mid(0)
    // returns the whole text.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString CBranchActionWindow::OwnPath() const {
    const CWinQueryDocument* owner = GetOwnerDocument();
    return owner != nullptr ? owner->PathName() : QString();
}

// An empty path stands for the file that holds this action; SaveAction stores it that way for the
// first list entry.
bool CBranchActionWindow::IsOwnFile(const QString& path) const {
    return path.isEmpty() || path == OwnPath();
}

QStringList CBranchActionWindow::ProjectApplicationFiles() const {
    QStringList paths;
    if (IProjectFiles* project = GetProjectFiles())
        for (const ProjectFileItem& file : project->GetApplicationFileItems())
            paths << QFile::decodeName(QByteArray::fromStdString(file.path));
    return paths;
}

bool CBranchActionWindow::IsProjectFile(const QString& path) const {
    return ProjectApplicationFiles().contains(path);
}

void CBranchActionWindow::AddExtraFile(const QString& path) {
    if (extra_.contains(path)) return;
    qsizetype at = 0;
    // Keeps the list sorted by file name, ignoring case. Files of the same name in different
    // folders all stay, the newest before the others.
    while (at < extra_.size() && FileNameOf(extra_[at]).compare(FileNameOf(path), Qt::CaseInsensitive) < 0)
        ++at;
    extra_.insert(at, path);
}

// Entry 0 of the combo box is the current file, entries 1 to n are listed_[0] to listed_[n - 1],
// and entry n + 1 asks for another file. A path without an entry gives -1.
int CBranchActionWindow::EntryIndex(const QString& path) const {
    if (IsOwnFile(path)) return 0;
    const qsizetype at = listed_.indexOf(path);
    return at < 0 ? -1 : int(at) + 1;
}

// The inverse of EntryIndex(). No selection and the last entry give an empty path.
QString CBranchActionWindow::EntryPath(int index) const {
    if (index <= 0 || index > listed_.size()) return index == 0 ? OwnPath() : QString();
    return listed_[index - 1];
}

int CBranchActionWindow::OtherEntry() const {
    return int(listed_.size()) + 1;
}

void CBranchActionWindow::SelectEntry(const QString& path) {
    const QSignalBlocker quiet(fileList_);
    // A path that has no entry falls back to entry 0, the current file, so callers must list a
    // foreign path before they select it.
    fileList_->setCurrentIndex(std::max(0, EntryIndex(path)));
}

std::optional<int> CBranchActionWindow::Ask(ResourceId textId, uint32_t style, const QString& argument,
                                            int32_t& switchValue) {
    // The switch is off while the message is open, so the same question cannot come up a second
    // time over it. It refers to a member of the window and is written again only if an answer
    // came back.
    switchValue = 0;
    // A text without a place for the argument gets none.
    const QStringList arguments = argument.isEmpty() ? QStringList() : QStringList{argument};
    const std::optional<int> answer = AskFor(this, textId, style, arguments);
    if (answer) switchValue = 1;
    return answer;
}

void CBranchActionWindow::SetSwitches(int32_t on) {
    askSwitch_ = runOnlySwitch_ = formatSwitch_ = on;
}

bool CBranchActionWindow::ChooseFile(QString& path) {
    FileDialogRequest request;
    request.mustExist = true;
    GetLastDirectory(request.folder);
    request.defaultSuffix = LoadResourceString(IDS_APPLICATION_FILE_EXTENSION);
    request.filters = ParseFileFilters(LoadResourceString(IDS_APPLICATION_FILE_FILTER));
    const int32_t saved = askSwitch_;
    // The window's own read messages are held back while the file dialog is open. Afterwards all
    // three switches take the value askSwitch_ had before.
    SetSwitches(0);
    // The dialog runs an event loop in which the window can be closed and deleted. The guarded
    // pointer is null then, and no member may be touched any more.
    const QPointer<CBranchActionWindow> open(this);
    const FileDialogResult result = RunFileDialog(request, this);
    if (open == nullptr) return false;
    SetSwitches(saved);
    if (!result.accepted || result.paths.isEmpty()) return false;
    // The caller's path is written only on success; a cancelled dialog leaves it as it was.
    path = result.paths.first();
    SaveLastDirectory(path);
    return true;
}

// Works on the read record alone and touches nothing of the window. opened stays false when the
// file cannot be opened, which lets JudgeTargetRead() tell a missing file from one it must refuse.
// Once the stop flag is set, the progress callback answers false so that the reading can end
// early.
void CBranchActionWindow::ReadTargetFile(TargetRead& read, const CStopFlag& stop) {
    TDataFile file;
    if (file.Open(PathText(read.path), TDataFile::kRead) != kOk) return;
    read.opened = true;
    read.document = std::make_shared<TQueryDocument>();
    read.status = ReadApplicationFileWatched(file, *read.document,
                                             [&stop](uint32_t, uint32_t) { return !stop.IsSet(); });
}

void CBranchActionWindow::ReadTarget(const QString& path, TargetMessages messages, TargetStep then) {
    targetRead_.Abandon();
    // The reading and the judging share ownership of this record, so it lasts as long as either
    // still needs it, even after the read has been abandoned.
    auto read = std::make_shared<TargetRead>();
    read->path = path;
    targetRead_.Start(
        [read](CStopFlag& stop) { ReadTargetFile(*read, stop); },
        [this, read, messages, then = std::move(then)] { JudgeTargetRead(*read, messages, then); });
}

// Tells the user what went wrong, if anything, and passes the result on. A refused file arrives at
// the next step with opened set but no document. A corrupt structure without a read fault is not
// refused: what could be read is used. The step is not run if the window has closed or if another
// file was chosen, which starts a read of its own.
void CBranchActionWindow::JudgeTargetRead(TargetRead& read, TargetMessages messages, const TargetStep& then) {
    const QPointer<CBranchActionWindow> open(this);
    if (!read.opened) {
        QString path = read.path;
        bool chosen = false;
        if (askSwitch_ != 0 && messages == TargetMessages::kMayAsk &&
            Ask(IDS_FIND_DESTINATION_FILE, MB_YESNO | MB_ICONQUESTION, path, askSwitch_) == IDYES) {
            chosen = ChooseFile(path);
        }
        if (open == nullptr) return;
        if (chosen) {
            // ReadTarget() takes the step by value, so it is copied before the current read, which
            // holds the original, is abandoned.
            ReadTarget(path, messages, then);
            return;
        }
        // The list may already show the file that failed; it goes back to the target still in
        // force.
        SelectEntry(targetPath_);
        then(read);
        return;
    }
    // kTell and kMayAsk both report a refused file. Only kMayAsk also lets the user look for a
    // file that could not be opened.
    const bool tell = messages != TargetMessages::kQuiet;
    if (read.status == kRunOnlyRefused) {
        // Steps recognise a refused file by its null document, so it is dropped before they run.
        read.document.reset();
        SelectEntry(targetPath_);
        if (tell && runOnlySwitch_ != 0)
            Ask(IDS_RUN_ONLY_REFUSED, MB_OK | MB_ICONSTOP, QString(), runOnlySwitch_);
    } else if (read.document->GetReadFault() != ReadFault::kNone ||
               (read.status != kOk && read.status != kCorruptStructure)) {
        // A file whose bytes could not all be read is refused like one of an unknown format.
        read.document.reset();
        SelectEntry(targetPath_);
        if (tell && formatSwitch_ != 0)
            Ask(IDS_UNREADABLE_FORMAT, MB_OK | MB_ICONSTOP, QString(), formatSwitch_);
    }
    if (open == nullptr) return;
    then(read);
}

std::vector<std::unique_ptr<CActionItem>> CBranchActionWindow::MakeDestinationItems(
    TQueryDocument* document) const {
    std::vector<std::unique_ptr<CActionItem>> items;
    // With no document to list, the stored destination alone is offered as an item, so the tree
    // can still show and select its name.
    if (document == nullptr) {
        if (!destinationName_.isEmpty())
            items.push_back(std::make_unique<CActionItem>(action_type::kResults, destinationName_));
        return items;
    }
    ActionTreeNode* root = document->GetRootNode();
    struct Found {
        ActionTreeNode* node;
        QString parentName;
    };
    // Parent names come from the ancestors' specifications, so all are found before any is handed over.
    std::vector<Found> found;
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root))
        if (node->specification != nullptr && !node->specification->IsContainer())
            found.push_back({node, ParentNameOf(node)});
    for (const Found& entry : found) {
        TQuerySpecification* specification = entry.node->specification;
        auto item = std::make_unique<CActionItem>(ActionTypeFromKind(specification->GetTypeCode()),
                                                  Shown(specification->Name()));
        item->SetParentName(entry.parentName);
        // The item owns the specification now; the document, deleted later, no longer holds it.
        entry.node->specification = nullptr;
        item->SetSpecification(specification);
        items.push_back(std::move(item));
    }
    return items;
}

void CBranchActionWindow::FillFileList() {
    // Read before the clearing below, because EntryPath() needs both the combo box's index and the
    // old listed_.
    const QString kept = EntryPath(fileList_->currentIndex());
    const QSignalBlocker quiet(fileList_);
    fileList_->clear();
    fileList_->addItem(LoadResourceString(IDS_CURRENT_FILE_ENTRY));
    listed_.clear();
    const QStringList project = ProjectApplicationFiles();
    for (const QString& path : project) {
        // The current file already has entry 0 and must not appear a second time.
        if (IsOwnFile(path)) continue;
        qsizetype at = 0;
        while (at < listed_.size() &&
               FileNameOf(listed_[at]).compare(FileNameOf(path), Qt::CaseInsensitive) < 0)
            ++at;
        listed_.insert(at, path);
    }
    // A selected file that has since left the project is not lost: it moves to the extra files and
    // keeps an entry.
    if (!IsOwnFile(kept) && !listed_.contains(kept) && !extra_.contains(kept)) AddExtraFile(kept);
    // The extra files follow the sorted project files, and a file in both lists gets one entry
    // only.
    for (const QString& path : extra_)
        if (!project.contains(path) && !listed_.contains(path)) listed_ << path;
    for (const QString& path : listed_) fileList_->addItem(FileNameOf(path));
    fileList_->addItem(LoadResourceString(IDS_OTHER_FILE_ENTRY));
    // Entry 0 is only a starting point. Each caller selects its own entry after this returns.
    fileList_->setCurrentIndex(0);
}

// after runs once the tree is filled: at once for the current file or for a read that is already
// at hand, later if the file must be read first. If that later read is abandoned, it does not run.
void CBranchActionWindow::FillDestinationTree(const TargetRead& known, const std::function<void()>& after) {
    // A read for another entry fills nothing any more.
    targetRead_.Abandon();
    const int index = fileList_->currentIndex();
    if (GetActionItem() == nullptr || index == OtherEntry()) {
        after();
        return;
    }
    if (index == 0) {
        CActionTreeCtrl* actionTree = GetActionTree();
        // The list is rebuilt from the actions window's tree before GetItemList() is used below.
        if (actionTree != nullptr) actionTree->RebuildItemList();
        // The branch's own name is handed over as the one to disable. In another file the same
        // name belongs to a different action, so the other case clears it.
        tree_.nameToDisable = GetActionItem()->GetName();
        const QString rootText = actionTree != nullptr && actionTree->RootNode() != nullptr
                                     ? actionTree->RootNode()->text(0)
                                     : FileNameOf(OwnPath());
        tree_.Fill(rootText, GetItemList() != nullptr ? *GetItemList() : ActionItemList());
        after();
        return;
    }
    // Captured as text, because the list may show another entry by the time the read ends.
    const QString fileText = fileList_->itemText(index);
    auto fill = [this, fileText, after](const TargetRead& read) {
        std::vector<std::unique_ptr<CActionItem>> items = MakeDestinationItems(read.document.get());
        ActionItemList list;
        // The tree gets plain pointers to items that this step owns; they are destroyed when it
        // returns, after after() has run.
        for (const auto& item : items) list << item.get();
        tree_.nameToDisable.clear();
        tree_.Fill(fileText, list);
        after();
    };
    const QString path = EntryPath(index);
    // A read of this same file is used again instead of opening it twice. Otherwise the read is
    // quiet, so that filling the tree brings up no message.
    if (known.opened && known.path == path)
        fill(known);
    else
        ReadTarget(path, TargetMessages::kQuiet, fill);
}

void CBranchActionWindow::UpdateServerPathControls() {
    if (GetActionItem() == nullptr) return;
    // The current file needs no server path. For another file the text in the edit decides: an
    // empty edit selects the same folder, any text selects the other path. If the other path is
    // already selected, it stays so even while the edit is empty.
    const bool current = fileList_->currentIndex() == 0;
    sameFolderButton_->setEnabled(!current && IsEditable());
    otherPathButton_->setEnabled(!current && IsEditable());
    if (current) {
        // An exclusive button group does not let its checked button be unchecked, so it is made
        // non-exclusive for the moment in which both are cleared.
        serverGroup_->setExclusive(false);
        sameFolderButton_->setChecked(false);
        otherPathButton_->setChecked(false);
        serverGroup_->setExclusive(true);
        serverPathEdit_->clear();
    } else if (!otherPathButton_->isChecked()) {
        (serverPathEdit_->text().isEmpty() ? sameFolderButton_ : otherPathButton_)->setChecked(true);
    }
    // The click handlers of both buttons read this state to tell whether the choice has changed.
    serverPathEdit_->setEnabled(otherPathButton_->isChecked() && IsEditable());
}

void CBranchActionWindow::RefreshFromAction() {
    specification_ =
        GetActionItem() ? dynamic_cast<TBranchSpecification*>(GetActionItem()->GetSpecification()) : nullptr;
    if (specification_ == nullptr) return;
    extra_.clear();
    serverPathEdited_ = false;
    targetPath_ = Shown(specification_->DestinationPath());
    const QString serverPath = Shown(specification_->DestinationFile());
    QString prefix;
    // Splits the stored server path into a prefix and the target's file name. "/apps/b.app" with a
    // target named "b.app" gives "/apps/". A path that does not end with that name gives no prefix
    // and is not shown; SaveAction leaves it alone unless the file or the path is edited.
    if (!targetPath_.isEmpty() && !serverPath.isEmpty() && !IsOwnFile(targetPath_)) {
        const QString name = FileNameOf(targetPath_);
        if (serverPath == QLatin1String(kSameFolderPrefix) + name)
            prefix = QLatin1String(kSameFolderPrefix);
        else if (serverPath.endsWith(name, Qt::CaseInsensitive))
            prefix = serverPath.left(serverPath.size() - name.size());
    }
    destinationName_ = Shown(specification_->DestinationAction());
    serverPathEdit_->clear();
    returnCheck_->setChecked(specification_->GetReturnFlag() != 0);
    if (IsOwnFile(targetPath_)) {
        // The action's own file needs no reading: its actions come from the open window, so an
        // empty read is passed.
        ShowStoredTarget(TargetRead());
        return;
    }
    // A same-folder prefix leaves the edit empty, which makes UpdateServerPathControls() select
    // the matching button.
    if (!prefix.isEmpty() && prefix.compare(QLatin1String(kSameFolderPrefix), Qt::CaseInsensitive) != 0)
        serverPathEdit_->setText(prefix);
    QString other;
    // Looks for a project file with the target's name in another folder. If there are several, the
    // last one in the project's order is taken.
    for (const QString& path : ProjectApplicationFiles())
        if (FileNameOf(path) == FileNameOf(targetPath_) && path != targetPath_) other = path;
    // Until the target is read the controls show what is stored, so that a save meanwhile keeps it.
    ShowStoredEntry();
    UpdateServerPathControls();
    // A target that cannot be read is looked for as the project's file of the same name.
    const TargetMessages messages = other.isEmpty() ? TargetMessages::kMayAsk : TargetMessages::kTell;
    ReadTarget(targetPath_, messages, [this, other](const TargetRead& read) {
        if (read.document != nullptr || other.isEmpty()) {
            // The paths differ when the user picked another file in answer to the question, and
            // that is a change to the action.
            if (read.document != nullptr && read.path != targetPath_) {
                targetPath_ = read.path;
                NotifyActionChanged();
            }
            ShowStoredTarget(read);
            return;
        }
        ReadTarget(other, TargetMessages::kMayAsk, [this](const TargetRead& otherRead) {
            if (otherRead.document != nullptr) {
                targetPath_ = otherRead.path;
                // The new path is stored at once. SaveAction then sees no change of file and keeps
                // the stored server path, unless its controls were edited.
                specification_->DestinationPath() =
                    KeptText(otherRead.path, specification_->DestinationPath());
                NotifyActionChanged();
            }
            ShowStoredTarget(otherRead);
        });
    });
}

void CBranchActionWindow::ShowStoredEntry() {
    // A target outside the project has to be added first; otherwise SelectEntry() would fall back
    // to the current file, and a save would turn the branch into one within it.
    if (!IsOwnFile(targetPath_) && !IsProjectFile(targetPath_)) AddExtraFile(targetPath_);
    FillFileList();
    SelectEntry(targetPath_);
    serverGroup_->setExclusive(false);
    // Clearing this button lets UpdateServerPathControls() choose again by the text of the edit,
    // not by what an earlier action had selected.
    otherPathButton_->setChecked(false);
    serverGroup_->setExclusive(true);
}

void CBranchActionWindow::ShowStoredTarget(const TargetRead& read) {
    ShowStoredEntry();
    FillDestinationTree(read, [this] {
        UpdateServerPathControls();
        // Taken from the entry shown, so an empty stored path becomes the path of the current
        // file.
        targetPath_ = EntryPath(fileList_->currentIndex());
        tree_.setFocus();
        // An action without a destination has nothing to look for and brings up no message.
        if (!destinationName_.isEmpty() && !tree_.SelectDestination(destinationName_))
            AskFor(this, IDS_DESTINATION_NOT_FOUND, MB_OK | MB_ICONWARNING, {destinationName_});
    });
}

void CBranchActionWindow::OnFileChosen() {
    const QString current = tree_.GetDestinationName();
    // The choice in the tree may be newer than the remembered name. The remembered name counts
    // when the tree has no selection.
    const QString kept = current.isEmpty() ? destinationName_ : current;
    const int index = fileList_->currentIndex();
    // A read started for an earlier entry would otherwise fill the tree for a file the user has
    // already left.
    targetRead_.Abandon();
    if (index == OtherEntry()) {
        // The window may close while the file dialog is open.
        const QPointer<CBranchActionWindow> open(this);
        QString path;
        const bool chosen = ChooseFile(path);
        if (open == nullptr) return;
        if (!chosen) {
            // The list shows the entry for choosing a file at this point, so a cancelled dialog
            // must put the former target back.
            SelectEntry(targetPath_);
            return;
        }
        ReadTarget(path, TargetMessages::kMayAsk, [this, kept](const TargetRead& read) {
            // JudgeTargetRead() has already selected the former entry, and the tree still shows
            // that file.
            if (read.document == nullptr) return;
            if (EntryIndex(read.path) < 0) {
                AddExtraFile(read.path);
                FillFileList();
            }
            SelectEntry(read.path);
            // The destination is kept only if the same file was chosen again; in another file its
            // name would mean a different action.
            ShowChosenFile(read.path != targetPath_ ? QString() : kept, read);
        });
    } else if (index > 0) {
        ReadTarget(EntryPath(index), TargetMessages::kMayAsk, [this, kept](const TargetRead& read) {
            // After a failed read the list is back at the former file, so its destination stays.
            // Only a file that was read and differs from the target clears it.
            ShowChosenFile(read.document != nullptr && read.path != targetPath_ ? QString() : kept, read);
        });
    } else {
        ShowChosenFile(IsOwnFile(targetPath_) ? kept : QString(), TargetRead());
    }
}

void CBranchActionWindow::ShowChosenFile(const QString& kept, const TargetRead& read) {
    // Remembered before the tree is filled, so that a save during a longer read stores this name.
    destinationName_ = kept;
    FillDestinationTree(read, [this, kept] {
        UpdateServerPathControls();
        if (tree_.SelectDestination(kept)) tree_.setFocus();
        // Updated together with the filled tree. Up to then a failed read can still return to the
        // old target.
        targetPath_ = EntryPath(fileList_->currentIndex());
        NotifyActionChanged();
    });
}

int32_t CBranchActionWindow::SaveAction() {
    if (specification_ == nullptr) return 0;
    const int index = fileList_->currentIndex();
    // Entry 0 and the last entry store an empty path, and with it no server path.
    const bool fileEntry = index > 0 && index < OtherEntry();
    const QString path = fileEntry ? EntryPath(index) : QString();
    QString serverPath;
    if (fileEntry) {
        // The reverse of the split in RefreshFromAction(): "/apps/" from the edit and the file
        // name "b.app" give "/apps/b.app". No slash is added, so the prefix has to end with its
        // own.
        if (sameFolderButton_->isChecked()) serverPath = QLatin1String(kSameFolderPrefix);
        if (otherPathButton_->isChecked()) serverPath = serverPathEdit_->text();
        serverPath += FileNameOf(path);
    }
    // The server path follows a change of file or of its own controls; what the controls show for a
    // stored path they cannot express (none, or a file that could not be read) is not an edit.
    const bool fileChanged = path != Shown(specification_->DestinationPath());
    specification_->DestinationPath() = KeptText(path, specification_->DestinationPath());
    if (fileChanged || serverPathEdited_)
        specification_->DestinationFile() = KeptText(serverPath, specification_->DestinationFile());
    specification_->DestinationAction() = KeptText(DestinationToStore(), specification_->DestinationAction());
    // The flag is written only if the check box changes its meaning, so another nonzero value than
    // 1 is kept while the box stays checked.
    if (returnCheck_->isChecked() != (specification_->GetReturnFlag() != 0))
        specification_->SetReturnFlag(returnCheck_->isChecked() ? 1 : 0);
    return 0;
}

// An empty selection is stored as such only if the tree does hold the remembered name. If it does
// not, because the file was not read or the action is missing, the remembered name is kept.
QString CBranchActionWindow::DestinationToStore() const {
    const QString chosen = tree_.GetDestinationName();
    if (!chosen.isEmpty() || tree_.FindNode(destinationName_) != nullptr) return chosen;
    return destinationName_;
}

void CBranchActionWindow::OnActivateView(bool activate, View* activated, View* deactivated) {
    // A read under way fills the tree once it ends.
    if (activate && specification_ != nullptr && !targetRead_.IsRunning()) {
        // Read before the list and tree are refilled, which would lose the selection.
        const QString current = tree_.GetDestinationName();
        const QString name = current.isEmpty() ? destinationName_ : current;
        const QString path = targetPath_;
        FillFileList();
        SelectEntry(path);
        // A target in another file is read again here, and a save before that read ends relies on
        // this name.
        destinationName_ = name;
        // A message box would activate the window again as it closes, asking once more: no messages here.
        FillDestinationTree(TargetRead(), [this, path, name] {
            UpdateServerPathControls();
            // Without an entry for the path the list has fallen back to the current file, where
            // the name could match an unrelated action.
            if (EntryIndex(path) >= 0) tree_.SelectDestination(name);
            tree_.setFocus();
        });
    }
    CActionWindow::OnActivateView(activate, activated, deactivated);
}

std::vector<MenuItem> CBranchActionWindow::ContextMenu() const {
    QString text = LoadResourceString(IDS_GO_TO_DESTINATION);
    const QString name = const_cast<CDestinationTreeCtrl&>(tree_).GetDestinationName();
    // For an action Reply the text ends with (Reply) within the current file, and with
    // (/forms/b.app:Reply) for another one.
    if (!name.isEmpty())
        text += fileList_->currentIndex() == 0 ? '(' + name + ')' : '(' + targetPath_ + ':' + name + ')';
    std::vector<MenuItem> menu{{ID_GO_TO_DESTINATION, text, {}}, MenuItem{}};
    for (const MenuItem& item : ActionContextMenu()) menu.push_back(item);
    return menu;
}

void CBranchActionWindow::contextMenuEvent(QContextMenuEvent* event) {
    const std::vector<MenuItem> menu = ContextMenu();
    ShowContextMenu(event->globalPos(), &menu);
}

// A destination in another file is reached by opening that file at the action. For the current
// file, the first actions window among the document's views selects it.
void CBranchActionWindow::GoToDestination() {
    const QString name = tree_.GetDestinationName();
    if (name.isEmpty()) return;
    CActionsWindow* actions = nullptr;
    if (fileList_->currentIndex() != 0) {
        actions = CActionsWindow::OpenAtAction(targetPath_, name);
    } else if (Document* document = GetOwnerDocument()) {
        for (View* view : document->Views())
            if (!actions) actions = dynamic_cast<CActionsWindow*>(view);
        if (actions) actions->SelectItemNamed(name);
    }
    if (actions == nullptr) return;
    // Selecting the action does not bring its window to the front, so its frame is activated as
    // well.
    if (MdiChildFrame* frame = actions->ParentFrame())
        if (MdiFrameWindow* main = MainMdiFrame()) main->MDIActivate(frame);
}

// The server path is shown only in part (its prefix in the edit, its file name as the list's entry): a
// text found in it is shown by the list, and cannot be replaced in this window.
bool CBranchActionWindow::GetFindContext(CActionMatch& match, bool /*fromStart*/) {
    match.SetProperty(branch_property::kDestinationFile, -1);
    match.SetMatch(0, 0);
    return true;
}

void CBranchActionWindow::ShowFoundText(const CActionMatch& /*match*/) {
    fileList_->setFocus();
}

bool CBranchActionWindow::ReplaceFoundText(const CActionMatch& /*match*/, const QString& /*wholeText*/,
                                           const QString& /*replacement*/) {
    return RefuseReplacement(IDS_REPLACE_NOT_SHOWN);
}

void CBranchActionWindow::EnableControls() {
    const bool editable = IsEditable();
    for (int id : {kTree, kFileList, kServerGroup, kFileLabel, kActionLabel, kReturnCheck})
        FindControl(this, id)->setEnabled(editable);
    // Runs after the loop, because the radio buttons and the path edit depend on the chosen file
    // as well as on the editable state.
    UpdateServerPathControls();
    // The tree stays usable for looking; its selection follows the editable state.
    tree_.setEnabled(true);
}

void CBranchActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({240, 260}, {kUnset, kUnset}, {360, 300});
    CActionWindow::OnInitialUpdate();
}

void CBranchActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    LayoutControls();
}

// The room below the tree: the file list, the server group and the check box, each as high as its text.
CBranchActionWindow::Rows CBranchActionWindow::MeasureRows() const {
    const bool large = IsLargeFontMode();
    const int m = large ? 11 : 9;
    const int s = large ? 6 : 5;
    auto height = [this](int id) { return KeptSize(FindControl(this, id)).height(); };
    Rows rows;
    rows.groupTitle = std::max(large ? 21 : 17, FindControl(this, kServerGroup)->contentsRect().top());
    const int pathRow = std::max(height(kOtherPathButton), height(kServerPathEdit));
    rows.group = std::max(large ? 88 : 70, rows.groupTitle + height(kSameFolderButton) + s + pathRow + s);
    rows.treeTop = m + height(kActionLabel) + s;
    // The terms follow LayoutControls() from top to bottom and must change with it. In small font,
    // with heights of 16, 22, 70 and 18 for label, list, group and check box, they make 5 + 16 + 5
    // + 22 + 5 + 70 + 5 + 18 + 9 = 155, which exceeds the minimum of 150.
    rows.belowTree = std::max(large ? 188 : 150, s + height(kFileLabel) + s + height(kFileList) + s +
                                                     rows.group + s + height(kReturnCheck) + m);
    return rows;
}

QSize CBranchActionWindow::minimumSizeHint() const {
    const Rows rows = MeasureRows();
    // Only the height is worked out here; the width of 0 leaves that side to the base class.
    return QSize(0, rows.treeTop + tree_.minimumSizeHint().height() + rows.belowTree)
        .expandedTo(CActionWindow::minimumSizeHint());
}

// Places the controls from top to bottom, each measured from the one above it, so the order of the
// moves matters.
void CBranchActionWindow::LayoutControls() {
    const bool large = IsLargeFontMode();
    const int m = large ? 11 : 9;
    const int s = large ? 6 : 5;
    const QRect c = rect();
    const int w = c.width() - 2 * m;
    // QRect::bottom() is the last row inside the rectangle, so the first free row is one further
    // down.
    auto bottom = [this](int id) { return FindControl(this, id)->geometry().bottom() + 1; };
    const Rows rows = MeasureRows();
    MoveDlgItem(this, kActionLabel, c.left() + m, c.top() + m);
    const int treeTop = bottom(kActionLabel) + s;
    // The tree takes the height the other rows leave: a window 400 high with the tree at 30 and
    // 155 needed below gives 215. The minimum of 20 keeps the size valid in a very low window.
    MoveDlgItem(this, kTree, c.left() + m, treeTop, w, std::max(20, c.height() - treeTop - rows.belowTree));
    MoveDlgItem(this, kFileLabel, c.left() + m, bottom(kTree) + s);
    MoveDlgItem(this, kFileList, c.left() + m, bottom(kFileLabel) + s, w);
    MoveDlgItem(this, kServerGroup, c.left() + m, bottom(kFileList) + s, w, rows.group);
    // Read only after the group has been moved, because its buttons are placed relative to it.
    const QRect group = FindControl(this, kServerGroup)->geometry();
    MoveDlgItem(this, kSameFolderButton, group.left() + m, group.top() + rows.groupTitle);
    MoveDlgItem(this, kOtherPathButton, group.left() + m, bottom(kSameFolderButton) + s);
    const QRect other = otherPathButton_->geometry();
    // The edit fills the rest of the group's width. The constant is both inner margins plus the
    // gap after the button: 2 * 9 + 5 = 23 in small font, 2 * 11 + 6 = 28 in large.
    MoveDlgItem(this, kServerPathEdit, other.right() + 1 + s, other.top(),
                w - other.width() - (large ? 28 : 23));
    MoveDlgItem(this, kReturnCheck, c.left() + m, group.bottom() + 1 + s);
}
