#include "actions/ActionTreeLabelEditing.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/resources/ActionIds.h"
#include "model/ApplicationFileFormat.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/OwnedDialog.h"
#include "platform/WindowMessages.h"
#include "shell/resources/AppIds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimerEvent>
#include <QToolTip>

namespace {

// How far the editor reaches beyond the label's text on each side.
constexpr int kEditorLeftMargin = 3;
constexpr int kEditorRightMargin = 8;
// The slow second click waits this much longer than a double click may take.
constexpr int kSlowClickDelay = 10;

}  // namespace

bool CActionTreeLabelEditing::IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

CActionTreeLabelEditing::CActionTreeLabelEditing(CActionTreeCtrl& tree) : tree_(tree) {
    editor_.identifier = 1;
    // Names hold letters of any script their encoding can store.
    editor_.anyLetter = 1;
    editor_.SetTextLimit(int32_t(kMaxActionNameLength));
    editor_.installEventFilter(this);
}

CActionTreeLabelEditing::~CActionTreeLabelEditing() = default;

bool CActionTreeLabelEditing::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (watched == &editor_ && key) return OnEditorKey(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool CActionTreeLabelEditing::OnEditorKey(QKeyEvent* event) {
    // Alt with a key is a system key (a menu or a shortcut), never the end of a rename.
    if (event->modifiers() & Qt::AltModifier) return false;
    const int key = event->key();
    const bool ends = key == Qt::Key_Tab || key == Qt::Key_Backtab || IsEnterKey(key);
    if (!ends && key != Qt::Key_Escape) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (ends) {
        End(0);
    } else {
        Close();
    }
    return true;
}

bool CActionTreeLabelEditing::TakeTreeKey(QKeyEvent* event) {
    // Shortcuts the editor does not take (Save, Find) run as usual.
    if (event->type() == QEvent::ShortcutOverride) return false;
    // A key the editor leaves comes back up through its parents: it stops here instead of going round.
    if (forwardingKey_) return true;
    editor_.setFocus();
    forwardingKey_ = true;
    QApplication::sendEvent(&editor_, event);
    forwardingKey_ = false;
    return true;
}

bool CActionTreeLabelEditing::IsRenaming() const {
    return editor_.IsCreated() && !editor_.isHidden();
}

void CActionTreeLabelEditing::Begin() {
    if (!tree_.CanRenameSelected()) return;
    editedNode_ = tree_.SelectedItemsInOrder().front();
    QToolTip::hideText();
    const QRect rect = tree_.LabelRect(editedNode_).adjusted(-kEditorLeftMargin, 0, kEditorRightMargin, 0);
    editor_.SetAcceptedText(editedNode_->text(CActionTreeCtrl::kActionColumn));
    if (const CActionItem* item = CActionTreeCtrl::ItemOf(editedNode_))
        editor_.SetStoredEncoding(EncodingOf(item->StoredName()));
    if (rect.isEmpty()) return;
    if (editor_.IsCreated()) {
        editor_.setGeometry(rect);
    } else {
        editor_.CreateInCell(tree_.viewport(), rect);
    }
    editor_.show();
    editor_.setFocus();
}

void CActionTreeLabelEditing::End(int32_t force) {
    if (!IsRenaming() || !tree_.IsEditable(0)) return;
    const QString text = editor_.text();
    if (editedNode_ != nullptr && text != editedNode_->text(CActionTreeCtrl::kActionColumn)) {
        const QPointer<CActionTreeLabelEditing> open(this);
        const bool renamed = Apply(text, force != 0);
        if (open != nullptr && (renamed || force != 0)) Close();
        return;
    }
    Close();
}

void CActionTreeLabelEditing::RefuseTakenName(const QString& name, bool forced) {
    // A forced end comes from a command that goes on with the tree at once (a deletion, a move, closing
    // the file): its refusal is shown once that command has run, never in its middle.
    if (forced) {
        QMetaObject::invokeMethod(
            qApp,
            [name] { NoticeFor(MainWindow(), ActionIds::IDS_ACTION_NAME_TAKEN, MB_ICONWARNING, {name}); },
            Qt::QueuedConnection);
        return;
    }
    AskFor(&tree_, ActionIds::IDS_ACTION_NAME_TAKEN, MB_OK | MB_ICONWARNING, {name});
}

bool CActionTreeLabelEditing::Apply(const QString& newName, bool forced) {
    if (!tree_.IsEditable(1) || newName.isEmpty()) return false;
    CActionItem* item = CActionTreeCtrl::ItemOf(editedNode_);
    if (item == nullptr) return true;
    // A name the stored name's encoding cannot hold is refused like a taken one.
    const QString name = CActionTreeCtrl::CutToStoredName(newName, EncodingOf(item->StoredName()),
                                                          qsizetype(kMaxActionNameLength));
    const QString oldName = item->GetName();
    if (tree_.ItemExistsByName(name, item)) {
        RefuseTakenName(name, forced);
        return false;
    }
    if (name.isEmpty() || !item->Rename(name)) {
        MessageBeep();
        return false;
    }
    RenameBranchDestinations(oldName, item->StoredName());
    editedNode_->setText(CActionTreeCtrl::kActionColumn, name);
    if (name != oldName) tree_.NotifyModified();
    return true;
}

void CActionTreeLabelEditing::RenameBranchDestinations(const QString& oldName, const CText& newName) {
    if (tree_.actionItems_ == nullptr) return;
    for (const CActionItem* item : *tree_.actionItems_) {
        // Only a Branch's specification is handed out: the next save copies each one handed out again.
        if (item->GetType() != action_type::kBranch) continue;
        auto* branch = dynamic_cast<TBranchSpecification*>(item->GetSpecification());
        if (branch == nullptr) continue;
        if (TextToString(branch->DestinationAction()) == oldName) branch->DestinationAction() = newName;
    }
}

void CActionTreeLabelEditing::Stop() {
    End(1);
    Cancel();
}

void CActionTreeLabelEditing::Cancel() {
    if (timer_ != 0) killTimer(timer_);
    timer_ = 0;
    if (IsRenaming()) Close();
}

void CActionTreeLabelEditing::Close() {
    const bool hadFocus = editor_.hasFocus();
    editor_.DestroyWindow();
    editedNode_ = nullptr;
    tree_.viewport()->update();
    if (hadFocus) tree_.setFocus();
}

bool CActionTreeLabelEditing::RenameSelected(const QString& newName) {
    if (!tree_.IsEditable(0)) return false;
    const QList<QTreeWidgetItem*> selected = tree_.SelectedItemsInOrder();
    if (selected.size() != 1) return false;
    editedNode_ = selected.front();
    bool renamed = true;
    const QPointer<CActionTreeLabelEditing> open(this);
    if (!newName.isEmpty() && !Apply(newName)) {
        if (open == nullptr) return false;  // the file closed while the refusal was shown
        renamed = false;
        if (const CActionItem* item = CActionTreeCtrl::ItemOf(editedNode_))
            editor_.SetAcceptedText(item->GetName());
        editor_.selectAll();
    }
    editedNode_ = nullptr;
    return renamed;
}

void CActionTreeLabelEditing::StartSlowClick(const QPoint& point) {
    if (CActionTreeCtrl::CurrentTool() != int32_t(AppIds::ID_TOOL_SELECT) || tree_.PressChangedSelection() ||
        tree_.IsDragging() || timer_ != 0)
        return;
    QTreeWidgetItem* caret = tree_.currentItem();
    if (caret == nullptr || !tree_.LabelRect(caret).contains(point)) return;
    notCancelled_ = 1;
    timer_ = startTimer(QApplication::doubleClickInterval() + kSlowClickDelay);
}

void CActionTreeLabelEditing::timerEvent(QTimerEvent* event) {
    if (timer_ != 0 && event->timerId() == timer_) {
        OnTimer();
        return;
    }
    QObject::timerEvent(event);
}

void CActionTreeLabelEditing::OnTimer() {
    // A rename cancelled by a delete or move never begins.
    if (timer_ == 0) return;
    killTimer(timer_);
    timer_ = 0;
    if (!tree_.PressChangedSelection() && notCancelled_ != 0 && tree_.IsEditable(1)) Begin();
    notCancelled_ = 1;
}
