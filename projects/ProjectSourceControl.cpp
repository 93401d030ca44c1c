// The Project pane's side of source control: the binding stored in the project file, the marks of the
// tree's boxes, the context menu's items and the file lists the commands take.

#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "projects/ProjectView.h"
#include "projects/ProjectWaitCursor.h"
#include "projects/SourceControl.h"
#include "projects/SourceControlCommands.h"
#include "projects/resources/ProjectIds.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"

#include <QFileInfo>
#include <QMenu>
#include <QPainter>

using namespace ProjectIds;

namespace {

// The three properties together form the binding: they are added and removed as a set.
// Scc_LocalPath holds the auxPath GetProjectPath filled in, not the working path, and
// ReconnectSourceControl hands it back as auxPath.
const QString kProviderProperty = QStringLiteral("Scc_Provider");
const QString kProjectNameProperty = QStringLiteral("Scc_ProjName");
const QString kLocalPathProperty = QStringLiteral("Scc_LocalPath");

CSourceControl* Client() {
    CSourceControlCommands* commands = GetSourceControlCommands();
    return commands ? &commands->Client() : nullptr;
}

// The component is there and knows a provider.
bool HasProvider(CSourceControl* client) {
    return client && client->IsConnected() && client->GetProviderCount() > 0;
}

}  // namespace

bool CProjectView::IsProjectFile(const QString& path) const {
    return GetFileKind(path) == ProjectKind::ProjectFile &&
           path.compare(projectPath_, Qt::CaseInsensitive) == 0;
}

bool CProjectView::IsRootFirstSelected() const {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    return !selected.isEmpty() && selected.first() == Root();
}

// Walks depth first. An item with a CProjectItem behind it is a file and ends its branch; one
// without is searched in turn, so an empty folder adds nothing.
void CProjectView::AppendFilesBelow(QTreeWidgetItem* item, QStringList& list) const {
    for (int index = 0; index < item->childCount(); ++index) {
        QTreeWidgetItem* child = item->child(index);
        if (CProjectItem* file = ItemOf(child))
            list.append(file->path);
        else
            AppendFilesBelow(child, list);
    }
}

// Empties the list, then expands the selection: the root stands for the project file alone, not
// for the files below it, while a folder stands for the files at any depth under it. Returns the
// number of paths, which is 0 without a root or with just empty folders selected.
int CProjectView::GetSelectedFilePaths(QStringList& list) const {
    list.clear();
    if (!Root()) return 0;
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (!selected.isEmpty() && selected.first() == Root()) list.append(projectPath_);
    for (QTreeWidgetItem* item : selected) {
        if (item == Root()) continue;
        if (CProjectItem* file = ItemOf(item))
            list.append(file->path);
        else
            AppendFilesBelow(item, list);
    }
    return int(list.size());
}

// Counterpart of GetSelectedFilePaths. With skipBelowSelected a file under a selected folder is
// left out, because the folder already stands for it: with Docs selected and a.txt inside it not,
// true drops a.txt and false lists it. A selected root hides no files.
int CProjectView::GetUnselectedFilePaths(QStringList& list, bool skipBelowSelected) const {
    list.clear();
    if (!Root()) return 0;
    if (!IsRootFirstSelected()) list.append(projectPath_);
    for (const auto& item : items_) {
        QTreeWidgetItem* treeItem = FindTreeItemOf(item.get());
        if (!treeItem || treeItem->isSelected()) continue;
        bool belowSelected = false;
        for (QTreeWidgetItem* parent = treeItem->parent(); skipBelowSelected && parent && parent != Root();
             parent = parent->parent())
            belowSelected = belowSelected || parent->isSelected();
        if (!belowSelected) list.append(item->path);
    }
    return int(list.size());
}

// Compares item pointers, not paths, so two items with the same path still lead to their own
// nodes. The const_cast is there for the iterator, which takes a non-const widget; the walk
// changes nothing.
QTreeWidgetItem* CProjectView::FindTreeItemOf(const CProjectItem* item) const {
    QTreeWidgetItemIterator iterator(const_cast<CProjectView*>(this));
    for (; *iterator; ++iterator)
        if (ItemOf(*iterator) == item) return *iterator;
    return nullptr;
}

int CProjectView::RemoveSourceControlProperties(bool save) {
    properties_.Remove(kProviderProperty);
    properties_.Remove(kProjectNameProperty);
    properties_.Remove(kLocalPathProperty);
    return save ? (StoreChange() ? 1 : 0) : 1;
}

// Returns 1 once the binding is added and SaveProjectFile succeeds, -1 if the user cancelled the
// choice of a project, and 0 for other failures. The reference parameters are filled along the
// way.
int CProjectView::ConnectToSourceControl(QString& provider, QString& user, QString& projectName,
                                         QString& auxPath, QString& working) {
    CSourceControl* client = Client();
    CSourceControlCommands* commands = GetSourceControlCommands();
    if (!client || !commands) return 0;
    working = projectPath_;
    RememberFileStatus();
    client->CloseProject(1);
    int32_t isNew = 1;
    const int32_t code = client->GetProjectPath(this, user, projectName, working, auxPath, false, &isNew);
    client->GetCurrentProviderName(provider);
    // Tested before the sign, so that cancelling gives -1 and not the 0 of an error.
    if (code == scc::kCancelled) return -1;
    if (code < 0) return 0;
    commands->OpenSourceControlProject(provider, projectPath_, user, projectName, auxPath, true, true, true);
    // Must be taken before the properties are added and the project is marked modified:
    // DropUnwrittenBinding goes back to these property copies, this flag and this change count.
    bindingBefore_ = BindingBefore{{}, modified_, changes_};
    for (const auto& property : properties_.Properties()) bindingBefore_->properties.push_back(*property);
    // RefreshItemStatus shows boxes just for a project that has this property, so an empty
    // provider name is not stored.
    if (!provider.isEmpty()) properties_.Add(std::make_unique<CProjectProperty>(kProviderProperty, provider));
    properties_.Add(std::make_unique<CProjectProperty>(kProjectNameProperty, projectName));
    properties_.Add(std::make_unique<CProjectProperty>(kLocalPathProperty, auxPath));
    // A project file the provider holds takes the binding once it is checked out (IsModified tells).
    MarkModified();
    if (SaveProjectFile()) return 1;
    RemoveSourceControlProperties(false);
    return 0;
}

// With no saved state, nothing waits to be written. Otherwise the last write must cover a change
// later than the saved count: saved at 4, a writtenChanges_ of 4 gives false and 5 gives true.
bool CProjectView::BindingWritten() const {
    return !bindingBefore_ || writtenChanges_ > bindingBefore_->changes;
}

// Puts the whole property list back from the copies, not just the three of the binding. The
// modified flag goes back only if the binding was the sole change: saved at 4, a count of 5
// restores the flag, while 6 means something else changed too and leaves it alone. A second call
// does nothing, as the saved state is gone.
void CProjectView::DropUnwrittenBinding() {
    if (!bindingBefore_) return;
    properties_.RemoveAll();
    for (const CProjectProperty& property : bindingBefore_->properties)
        properties_.Add(std::make_unique<CProjectProperty>(property));
    // A change made since stays to be written.
    if (changes_ == bindingBefore_->changes + 1) modified_ = bindingBefore_->modified;
    bindingBefore_.reset();
    RefreshItemStatus(projectPath_);
}

// Reopens the project the stored binding names. The project name is required; a missing provider
// or auxPath is passed as an empty string. A positive result refreshes the marks, -1 leads to the
// question, and other results change nothing here.
void CProjectView::ReconnectSourceControl() {
    CSourceControl* client = Client();
    CSourceControlCommands* commands = GetSourceControlCommands();
    const QString* projectName = properties_.GetValue(kProjectNameProperty);
    if (!projectName || !client || !client->IsConnected() || !commands) return;
    const QString* provider = properties_.GetValue(kProviderProperty);
    const QString* auxPath = properties_.GetValue(kLocalPathProperty);
    const int result = commands->OpenSourceControlProject(
        provider ? *provider : QString(), projectPath_,
        CSourceControlCommands::ReadTextSetting(ShellIds::IDS_REG_DEFAULT_USERNAME), *projectName,
        auxPath ? *auxPath : QString(), false, false, false);
    if (result > 0) {
        RefreshAllItemStatus();
    } else if (result == -1) {
        const std::optional<int> answer =
            AskFor(this, IDS_SCC_PROJECT_NOT_FOUND, MB_YESNO | MB_ICONQUESTION, {projectPath_});
        // Only a plain No drops the binding. Yes keeps it, and so does no answer, because an empty
        // optional also differs from IDNO.
        if (answer != IDNO) return;
        // Dropping the binding means writing the project file, so a read-only one brings a notice
        // and keeps its properties.
        if (status_.readOnly)
            NoticeFor(this, IDS_SCC_PROJECT_READ_ONLY, MB_ICONSTOP);
        else
            RemoveSourceControlProperties(true);
    }
}

bool CProjectView::OffersProjectCheckOut() const {
    CSourceControl* client = Client();
    return client && client->IsProjectOpen() && client->CanCheckOut(projectPath_);
}

// Also true while another user has the file out: it counts as held whenever it is controlled and
// not checked out to this user.
bool CProjectView::IsHeldBySourceControl() const {
    CSourceControl* client = Client();
    return client && client->IsProjectOpen() && !projectPath_.isEmpty() &&
           client->IsFileControlled(projectPath_) && !client->IsCheckedOutByUser(projectPath_);
}

// Success is read from the file's state afterwards, not from the command's result: the file must
// be writable and checked out to the user. OffersProjectCheckOut is false for a null client, so
// the client needs no test of its own.
bool CProjectView::CheckOutProjectFile() {
    CSourceControl* client = Client();
    CSourceControlCommands* commands = GetSourceControlCommands();
    if (!commands || !OffersProjectCheckOut()) return false;
    if (AskFor(this, AppIds::IDS_CHECK_OUT_QUESTION, MB_YESNO | MB_ICONQUESTION, {projectPath_}) != IDYES)
        return false;
    const bool prompt = CSourceControlCommands::ReadSetting(ShellIds::IDS_REG_CHECKOUT_PROMPT, 0) == 1;
    commands->CheckOutFiles({projectPath_}, nullptr, prompt, true);
    RememberFileStatus();
    return !status_.readOnly && client->IsCheckedOutByUser(projectPath_);
}

namespace {

// Fills the lower right of the mark that starts at left. Qt counts arc angles in sixteenths of a
// degree, so this is the upper half of an ellipse with its top at 6.5 and a height of 6; its ends
// meet the body's top edge at 9.5.
void DrawPadlock(QPainter& painter, qreal left, const QColor& colour) {
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(left + 9.5, 6.5, 5, 6), 0, 180 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRect(QRectF(left + 8.5, 9.5, 7, 6));
}

void DrawCheckMark(QPainter& painter, qreal left, const QColor& colour) {
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF({QPointF(left + 3, 8), QPointF(left + 6.5, 12), QPointF(left + 13, 3.5)}));
}

}  // namespace

// The marks of source control in place of boxes: a grey padlock for a file checked in, a red check for one
// checked out to the user, nothing for a file outside source control.
void CProjectView::SetSourceControlMarks() {
    const int size = kStateImageSize;
    // The third mark, disabled unchecked, is left transparent. That is how a file outside source
    // control shows nothing: RefreshItemStatus disables its item.
    QPixmap strip(4 * size, size);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawPadlock(painter, 0, Qt::gray);
    DrawCheckMark(painter, size, Qt::red);
    QColor faded(Qt::red);
    faded.setAlpha(96);
    DrawCheckMark(painter, 3 * size, faded);
    painter.end();
    SetBoxImages(strip);
}

// Draws over copies of the present marks, so SetSourceControlMarks has to run first, as it does in
// the constructor. RefreshItemStatus switches an item to this set through SetItemAltImages.
void CProjectView::AddOtherUserStateImages() {
    // Unchecked, checked, disabled unchecked, disabled checked: the order of the marks.
    constexpr int kBoxes = 4;
    const int size = kStateImageSize;
    QPixmap strip(kBoxes * size, size);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int box = 0; box < kBoxes; ++box) {
        const int left = box * size;
        painter.drawPixmap(left, 0, StateImages().at(size_t(1 + box)));
        // Another user's padlock, in dark red, in the lower right corner.
        DrawPadlock(painter, left, Qt::darkRed);
    }
    painter.end();
    AddStateImages(strip, Qt::magenta);
}

// Brings the marks of one path in line with the client's status. The project file's branch also
// settles whether the tree shows boxes at all; the loop after it updates each item with that path,
// not just the first.
void CProjectView::RefreshItemStatus(const QString& path) {
    CSourceControl* client = Client();
    if (path.isEmpty() || !Root() || !client) return;
    if (IsProjectFile(path)) {
        // Being controlled is not enough. The project must also carry the provider property, so
        // the boxes go once the binding is dropped.
        const bool shown = client->IsFileControlled(path) && properties_.GetValue(kProviderProperty);
        const bool other = client->FileHasStatus(path, scc::kOutOther) != 0;
        SetItemAltImages(Root(), other ? 1 : 0);
        if (!other) SetItemEnabled(Root(), 1);
        if (shown != CheckBoxesShown()) ShowCheckBoxes(shown);
        if (shown) SetCheck(Root(), client->IsCheckedOutByUser(path) ? 1 : 0);
        return;
    }
    for (const auto& item : items_) {
        if (item->path.compare(path, Qt::CaseInsensitive) != 0) continue;
        QTreeWidgetItem* treeItem = FindTreeItemOf(item.get());
        if (!treeItem) continue;
        const bool controlled = client->IsFileControlled(path);
        const bool other = client->FileHasStatus(path, scc::kOutOther) != 0;
        SetItemAltImages(treeItem, other ? 1 : 0);
        // A file another user has out gets the padlock set and a disabled box; its check is left
        // as it was.
        if (other) {
            SetItemEnabled(treeItem, 0);
            continue;
        }
        if ((IsItemEnabled(treeItem) != 0) != controlled) SetItemEnabled(treeItem, controlled ? 1 : 0);
        if (controlled) SetCheck(treeItem, client->IsCheckedOutByUser(path) ? 1 : 0);
    }
}

void CProjectView::RefreshAllItemStatus() {
    if (!Root()) return;
    RefreshItemStatus(projectPath_);
    for (const auto& item : items_) RefreshItemStatus(item->path);
}

// The box already has its new state here: a check set means check out, a check cleared means check
// in. The refresh at the end sets the box from the client's status, so after a cancelled command
// it shows the real state again.
void CProjectView::OnCheckToggled(QTreeWidgetItem* item) {
    CSourceControlCommands* commands = GetSourceControlCommands();
    if (!item || !commands) return;
    const bool checked = GetCheck(item) == 1;
    const bool prompt =
        checked && CSourceControlCommands::ReadSetting(ShellIds::IDS_REG_CHECKOUT_PROMPT, 0) == 1;
    QStringList files;
    std::vector<int32_t> selection;
    commands->CollectSourceControlFiles(checked ? scc::kCheckOutCommand : scc::kCheckInCommand, files,
                                        &selection, checked ? prompt : true);
    const QString path = item == Root() ? projectPath_ : (ItemOf(item) ? ItemOf(item)->path : QString());
    if (path.isEmpty()) {
        MessageBeep();
        return;
    }
    int position = -1;
    for (int i = 0; i < files.size() && position < 0; ++i)
        if (files[i].compare(path, Qt::CaseInsensitive) == 0) position = i;
    // The collected list may lack the toggled file, which then goes at its end. With two files
    // collected it takes position 2, files grows to 3 and selection is sized to 4, new entries
    // being 0, so the write below stays in range.
    if (position < 0) {
        files.append(path);
        position = int(files.size()) - 1;
        selection.resize(size_t(files.size()) + 1, 0);
    }
    selection[size_t(position)] = 1;
    if (checked)
        commands->CheckOutFiles(files, selection.data(), prompt, true);
    else
        commands->CheckInFiles(files, selection.data(), true, true);
    RefreshItemStatus(path);
}

// Returns what AddFilesToSourceControl returns, or 0 when the question is not put, is declined or
// gets no answer.
int CProjectView::OfferAddToSourceControl(const QStringList& paths) {
    CSourceControl* client = Client();
    CSourceControlCommands* commands = GetSourceControlCommands();
    // Only a project bound to source control offers its new files to it.
    if (!client || !commands || !client->IsProjectOpen() || !properties_.GetValue(kProjectNameProperty))
        return 0;
    int result = 0;
    if (CSourceControlCommands::ReadSetting(ShellIds::IDS_REG_PROMPT_ON_INSERT, 1) != 0 &&
        client->NotAllControlled(paths)) {
        for (const QString& path : paths) RefreshItemStatus(path);
        const std::optional<int> answer = AskFor(this, IDS_SCC_ADD_NEW_FILES, MB_YESNO | MB_ICONQUESTION);
        if (!answer) return 0;
        if (answer == IDYES) result = commands->AddFilesToSourceControl(paths, nullptr, true, true);
    }
    for (const QString& path : paths) RefreshItemStatus(path);
    return result;
}

// Does nothing unless the setting is stored as non-zero, because the default is 0. It needs a
// provider but no open project.
void CProjectView::OfferNewProjectToSourceControl() {
    CSourceControlCommands* commands = GetSourceControlCommands();
    if (CSourceControlCommands::ReadSetting(ShellIds::IDS_REG_ADD_NEW_PROJECTS, 0) == 0 || !commands ||
        !HasProvider(&commands->Client()))
        return;
    if (AskFor(this, IDS_SCC_ADD_NEW_PROJECT, MB_YESNO | MB_ICONQUESTION) == IDYES)
        commands->AddFilesToSourceControl({projectPath_}, nullptr, true, true);
}

// Called for one selected file after another with the same flags, which gather what the files
// allow. The caller must have ruled out a null client.
void CProjectView::GetItemSourceState(const QString& path, SourceMenuFlags& flags) const {
    CSourceControl* client = Client();
    if (!client->IsFileControlled(path)) {
        flags.add = true;
    } else if (client->IsCheckedOutByUser(path)) {
        flags.checkIn = flags.undo = true;
    } else if (client->FileHasStatus(path, scc::kOutOther)) {
        flags.checkOut = false;
        flags.name.clear();
    } else {
        flags.checkOut = true;
        // One file gives its own name; a second turns it into "-", the sign for several files that
        // FillSourceControlMenu looks for.
        flags.name = flags.name.isEmpty() ? QFileInfo(path).fileName() : QStringLiteral("-");
    }
}

void CProjectView::FillSourceControlMenu(QMenu& menu, QAction* before) {
    CSourceControl* client = Client();
    if (!HasProvider(client)) return;
    SourceMenuFlags flags;
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.isEmpty() || selected.first() == Root()) {
        if (!client->IsFileControlled(projectPath_) || !properties_.GetValue(kProjectNameProperty)) {
            flags.add = true;
        } else if (client->IsCheckedOutByUser(projectPath_)) {
            flags.checkIn = flags.undo = true;
        } else if (client->FileHasStatus(projectPath_, scc::kOutOther)) {
            flags.checkOut = false;
        } else {
            flags.checkOut = true;
            flags.name = projectTitle_;
        }
    } else {
        if (!client->IsProjectOpen()) return;
        QStringList files;
        GetSelectedFilePaths(files);
        for (const QString& path : files) GetItemSourceState(path, flags);
    }
    const bool prompt = CSourceControlCommands::ReadSetting(ShellIds::IDS_REG_CHECKOUT_PROMPT, 0) != 0;
    const QString quoted = QStringLiteral(" \"%1\"").arg(flags.name);
    // Each new action becomes the insertion point of the next, so the items end up in reverse
    // order of the calls: undo on top, then check in, get latest, check out and add.
    auto insert = [&](ResourceId textId, ResourceId command, const QString& suffix) {
        auto* action = new QAction(LoadResourceString(textId) + suffix, &menu);
        menu.insertAction(before, action);
        before = action;
        action->setData(command);
    };
    if (flags.add) insert(IDS_SCC_MENU_ADD, AppIds::ID_SCC_ADD, QString());
    // For one file the label ends in its quoted name. For several, check out gets the dots only if
    // the user is to be prompted, while get latest gets them either way.
    if (flags.checkOut)
        insert(IDS_SCC_MENU_CHECK_OUT, AppIds::ID_SCC_CHECK_OUT,
               flags.name != QStringLiteral("-") ? quoted : (prompt ? QStringLiteral("...") : QString()));
    if (flags.checkOut)
        insert(IDS_SCC_MENU_GET_LATEST, AppIds::ID_SCC_GET_LATEST,
               flags.name != QStringLiteral("-") ? quoted : QStringLiteral("..."));
    if (flags.checkIn) insert(IDS_SCC_MENU_CHECK_IN, AppIds::ID_SCC_CHECK_IN, QString());
    if (flags.undo) insert(IDS_SCC_MENU_UNDO, AppIds::ID_SCC_UNDO_CHECK_OUT, QString());
}

// The list is used for its count alone. If the selection yields no path, the root is selected in
// its place, so that the command applies to the project file.
void CProjectView::RunSourceControlMenuCommand(int index) {
    CSourceControlCommands* commands = GetSourceControlCommands();
    if (!commands) return;
    QStringList files;
    if (GetSelectedFilePaths(files) == 0 && Root()) {
        CDragTreeCtrl::ClearSelection();
        Root()->setSelected(true);
    }
    commands->RunSourceControlCommand(index);
}

void CProjectView::RegisterSourceControlCommands() {
    // The order matters: an id's position is the index handed to RunSourceControlCommand, so
    // moving an id changes what its menu item runs. The loop's 5 must match the array's length.
    const ResourceId ids[] = {AppIds::ID_SCC_GET_LATEST, AppIds::ID_SCC_CHECK_OUT, AppIds::ID_SCC_CHECK_IN,
                              AppIds::ID_SCC_UNDO_CHECK_OUT, AppIds::ID_SCC_ADD};
    for (int index = 0; index < 5; ++index)
        OnCommand(ids[index], [this, index] { RunSourceControlMenuCommand(index); });
}
