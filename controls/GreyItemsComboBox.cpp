/*
 * Implements a combo box that refuses grey items, and the drop-down a grid lays over a cell for
 * one edit. A refused choice is undone later through a posted message, while an accepted one is
 * reported to the parent. For a cell edit the choices must be set first; ShowInCell then creates
 * the box and loads them, and SetText must follow, since loading clears the display. Choosing and
 * typing both update the kept text, which the grid reads when it ends the edit.
 */
#include "controls/GreyItemsComboBox.h"

#include "controls/GridListCtrl.h"
#include "controls/OperatorNames.h"
#include "platform/OwnedDialog.h"
#include "controls/VariablesWindow.h"
#include "controls/resources/ControlIds.h"
#include "platform/MessageBox.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionWindowInterface.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// QComboBox::addItem stores its user data under this same role, so the data given to AddStringId
// is already the grey flag that SetItemGrey changes.
constexpr int kGreyRole = Qt::UserRole;
const QColor kGreyText(150, 150, 150);
// A cell narrower than this gets no drop-down.
constexpr int kMinimumWidth = 30;
// The box's least height: over a cell 18 pixels high it is still 23, or taller if its size hint
// asks for more.
constexpr int kEditHeight = 23;
// Where an item's text starts below the item's top, and the room an item has beside its text height.
constexpr int kGreyItemTextTop = 2;
constexpr int kItemPadding = 4;

// Draws grey items grey on the plain background, also when selected; others in the highlight colours.
class GreyItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool grey = index.data(kGreyRole).toInt() != 0;
        const bool selected = (option.state & QStyle::State_Selected) != 0 && !grey;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(grey ? kGreyText
                             : (selected ? palette.highlightedText().color() : palette.text().color()));
        painter->setClipRect(option.rect);
        painter->drawText(option.rect.adjusted(0, kGreyItemTextTop, 0, 0),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
    }
    // A font 16 pixels high gives an item of 20: two pixels above the text and two below it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                option.fontMetrics.height() + kItemPadding};
    }
};

}  // namespace

// ---- CGreyItemsComboBox ----

CGreyItemsComboBox::CGreyItemsComboBox(QWidget* parent) : CSmartComboBox(parent) {
    // A view does not own its delegate; the parent given here deletes it along with the view.
    view()->setItemDelegate(new GreyItemDelegate(view()));
    // The activated signal comes only from the user, not from setCurrentIndex, so putting an item
    // back does not end up here again. The call is virtual and reaches a subclass's handler.
    connect(this, &QComboBox::activated, this, [this](int index) { OnSelChange(index); });
}

void CGreyItemsComboBox::AddStringId(ResourceId id, uint32_t data) {
    addItem(LoadResourceString(id), int(data));
}

int CGreyItemsComboBox::SetItemGrey(const QString& text, bool grey) {
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return -1;
    setItemData(index, grey ? 1 : 0, kGreyRole);
    return 1;
}

// An index out of range has no data and counts as not grey.
bool CGreyItemsComboBox::IsItemGrey(int index) const {
    return itemData(index, kGreyRole).toInt() != 0;
}

void CGreyItemsComboBox::OnSelChange(int index) {
    if (index < 0) return;
    if (IsItemGrey(index)) {
        // Posted, not called, so the index is put back only after the box has finished handling
        // this choice.
        PostWindowMessage(this, WM_GREY_ITEM_REFUSED);
        return;
    }
    lastValidIndex_ = index;
    PostWindowMessage(parentWidget(), WM_COMBO_ITEM_CHOSEN);
}

LRESULT CGreyItemsComboBox::OnGreyItemRefused() {
    if (lastValidIndex_ >= 0) setCurrentIndex(lastValidIndex_);
    MessageBeep();
    return 0;
}

bool CGreyItemsComboBox::OnWindowMessage(uint32_t message, WPARAM, LPARAM, LRESULT& answer) {
    if (message != WM_GREY_ITEM_REFUSED) return false;
    answer = OnGreyItemRefused();
    return true;
}

// ---- CHitsComboList ----

CHitsComboList::CHitsComboList(QWidget* parent) : CGreyItemsComboBox(parent) {
    hide();
    setObjectName(QString::number(ControlIds::IDC_CELL_COMBO));
}

void CHitsComboList::CreateInCell(int32_t style, const QRect& rect, QWidget* parent) {
    if (rect.width() < kMinimumWidth) return;
    setParent(parent);
    setEditable(style == 2);
    if (QLineEdit* field = lineEdit()) {
        // The limit is applied only here, so it must be set before the box is created; 0 leaves
        // typing unlimited.
        if (textLimit_ > 0) LimitTyping(field, textLimit_);
        // The edit field can outlive one edit when the style stays the same; the unique connection
        // keeps OnEditChange from running twice for each keystroke.
        connect(field, &QLineEdit::textEdited, this, &CHitsComboList::OnEditChange, Qt::UniqueConnection);
        SubclassEditField();
    }
    setGeometry(rect);
    created_ = true;
}

bool CHitsComboList::ShowInCell(bool show, int32_t style, const QRect& cell, CGridListCtrl* grid) {
    // Taking the box off never depends on the choices, so no edit leaves it behind.
    if (!show) {
        if (created_) {
            hide();
            // The box is a member of its owner, so it must not stay a child of the viewport, which
            // would delete it too.
            setParent(nullptr);
            created_ = false;
            if (grid != nullptr) grid->viewport()->repaint();
        }
        return !choices_.empty();
    }
    if (choices_.empty() || cell.isEmpty() || grid == nullptr) return false;
    QRect rect(cell.topLeft(), QSize(cell.width(), std::max(kEditHeight, sizeHint().height())));
    if (!IsLargeFontMode()) rect.translate(-1, -1);
    rect.setRight(rect.right() + 2);
    if (!created_) CreateInCell(style, rect, grid->viewport());
    // A cell too narrow for a box still answers true, so the caller has to ask IsCreated as well.
    if (!created_) return true;
    // The list drops below the field with room for every choice.
    setMaxVisibleItems(int(choices_.size()));
    setGeometry(rect);
    QWidget::show();
    LoadChoices();
    return true;
}

void CHitsComboList::LoadChoices() {
    if (choices_.empty()) return;
    clear();
    for (ResourceId id : choices_) AddStringId(id, 0);
}

void CHitsComboList::SetText(const QString& text) {
    chosenText_ = OperatorNameFromCode(text);
    ShowChosenText();
}

void CHitsComboList::ShowChosenText() {
    if (QLineEdit* field = lineEdit()) {
        ShowWholeText(field, chosenText_);
    } else {
        // A text that is not among the items gives index -1 and an empty display, but chosenText_
        // keeps it, so ending the edit stores it unchanged.
        setCurrentIndex(findText(chosenText_, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

bool CHitsComboList::RunMetaTagDialog() {
    COwnedDialog<CVariablesWindow> dialog(this);
    if (IActionWindow* window = FindParentActionWindow(this)) dialog->SetActionList(window->GetActionItems());
    // While this is set the grid's EndCellEdit does nothing, so the box stays in place under the
    // dialog.
    dialogOpen_ = true;
    const std::optional<int> result = dialog.Exec();
    if (!result) return false;
    dialogOpen_ = false;
    if (*result == QDialog::Accepted) chosenText_ = dialog->GetMetaTagText();
    return true;
}

void CHitsComboList::OnSelChange(int index) {
    if (index < 0 || IsItemGrey(index)) {
        // A refused item is undone by showing the kept text again, not by the base's last valid
        // index.
        PostWindowMessage(this, WM_CELL_COMBO_APPLY, 0);
        return;
    }
    chosenText_ = itemText(index);
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    ShowChosenText();
}

void CHitsComboList::OnEditChange(const QString& text) {
    chosenText_ = text;
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

LRESULT CHitsComboList::OnCellComboApply(WPARAM wParam) {
    // With 1 the tag dialog runs first, and when it reports a closed window no member may be used.
    // Other values only show the kept text again.
    if (wParam == 1 && !RunMetaTagDialog()) return 0;
    ShowChosenText();
    return 0;
}

bool CHitsComboList::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    if (message != WM_CELL_COMBO_APPLY)
        return CGreyItemsComboBox::OnWindowMessage(message, wParam, lParam, answer);
    answer = OnCellComboApply(wParam);
    return true;
}

void CHitsComboList::focusOutEvent(QFocusEvent* event) {
    CGreyItemsComboBox::focusOutEvent(event);
    SendToParents(this, WM_CELL_EDITOR_EVENT, 0, 0);
}
