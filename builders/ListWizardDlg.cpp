/*
 * Edits a working copy of a list of label and value items, one of which may be preselected.
 * OnInitDialog copies the target in and accept copies it back, so leaving the dialog another way
 * changes nothing. Each edit goes into the working items first, and Refill then rebuilds the list
 * box from them. The current index ties the edits to an item and is -1 unless exactly one row is
 * selected, so handlers test it before touching an item.
 */
#include "builders/ListWizardDlg.h"

#include "builders/FieldTextLimit.h"
#include "builders/resources/BuilderIds.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kShownCharacters = 25;

QString Shortened(const QString& text) {
    // A text of 25 characters stays whole; one of 26 becomes its first 25 and the dots, or 24 if
    // the cut would part a surrogate pair.
    if (text.size() <= kShownCharacters) return text;
    // Never split a character in two.
    const int cut = text.at(kShownCharacters - 1).isHighSurrogate() ? kShownCharacters - 1 : kShownCharacters;
    return text.left(cut) + QStringLiteral("...");
}

QString UntitledText() {
    return LoadResourceString(BuilderIds::IDS_UNTITLED_VALUE);
}

}  // namespace

CListWizardDlg::CListWizardDlg(QWidget* parent) : CValWizardDlg(BuilderIds::IDD_LIST_WIZARD, parent) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* fields = new QGridLayout;
    auto* nameLabel = new QLabel(QStringLiteral("N&ame:"), this);
    name_ = new QLineEdit(this);
    SetControlId(name_, 1274);
    nameLabel->setBuddy(name_);
    auto* valueLabel = new QLabel(QStringLiteral("&Value:"), this);
    value_ = new QLineEdit(this);
    SetControlId(value_, 1275);
    valueLabel->setBuddy(value_);
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(name_, 0, 1);
    fields->addWidget(valueLabel, 1, 0);
    fields->addWidget(value_, 1, 1);
    left->addLayout(fields);
    selected_ = new QCheckBox(QStringLiteral("&Selected"), this);
    SetControlId(selected_, 1281);
    left->addWidget(selected_);
    list_ = new CBoldItemListBox(this);
    SetControlId(list_, 1273);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->insertionMarkEnabled = 0;
    list_->reorder = 0;
    left->addWidget(list_);
    layout->addLayout(left);

    auto* buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    ok_ = AddOkCancelButtons(this, buttons);
    auto* newButton = new QPushButton(QStringLiteral("&New"), this);
    SetControlId(newButton, 1219);
    delete_ = new QPushButton(QStringLiteral("&Delete"), this);
    SetControlId(delete_, 1231);
    // Both buttons go in before the layout's last item, one after the other, so New stands above
    // Delete.
    buttons->insertWidget(buttons->count() - 1, newButton);
    buttons->insertWidget(buttons->count() - 1, delete_);

    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(newButton, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(selected_, &QCheckBox::clicked, this, [this] { OnSelectedClicked(); });
    // Only the user's typing changes the item; the dialog's own setText calls do not.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { OnNameEdited(text); });
    connect(value_, &QLineEdit::textEdited, this, [this](const QString& text) { OnValueEdited(text); });
    // Key events go to whichever child has the focus, so the filter must be on all of them to
    // follow Ctrl. This has to stay after the last child is created.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

QString CListWizardDlg::ItemText(const CFieldValue& item) {
    return Shortened(item.label) + QLatin1Char('\t') + Shortened(item.value);
}

void CListWizardDlg::OnInitDialog() {
    items_.clear();
    if (target != nullptr) {
        items_ = *target;
    }
    selected_->setVisible(!hideSelected);
    current_ = -1;
    Refill(false);
    EnableItemControls(false);
    delete_->setEnabled(false);
    // OK starts disabled for an empty list and OnNew enables it; OnDelete leaves it alone, so an
    // existing list can be emptied and accepted.
    ok_->setEnabled(!items_.isEmpty());
}

void CListWizardDlg::LimitItemEdits(const CFieldValue& item) {
    LimitEditToStoredBytes(name_, item.labelEncoding);
    LimitEditToStoredBytes(value_, item.valueEncoding);
}

void CListWizardDlg::EnableItemControls(bool enable) {
    name_->setEnabled(enable);
    value_->setEnabled(enable);
    selected_->setEnabled(enable);
}

// Rebuilds the rows from the working items and selects the current one again. Callers set the
// current index first, since it decides the row to restore.
void CListWizardDlg::Refill(bool keepTopIndex) {
    const int top = list_->TopIndex();
    // Without the blocker, clearing and reselecting would run OnSelectionChanged, which would
    // reset the current index and rewrite the edit being typed in.
    const QSignalBlocker blocker(list_);
    list_->clear();
    selectedItem_ = -1;
    for (int index = 0; index < items_.size(); ++index) {
        list_->AddItem(ItemText(items_[index]), items_[index].selected != 0 ? 1 : 0);
        // Finds the preselected item anew on each rebuild, as deletions shift the indexes; if
        // several are flagged, the last one counts.
        if (items_[index].selected != 0) selectedItem_ = index;
    }
    if (current_ >= 0 && current_ < list_->count()) {
        list_->setCurrentRow(current_, QItemSelectionModel::ClearAndSelect);
    }
    if (keepTopIndex) list_->SetTopIndex(top);
}

void CListWizardDlg::OnSelectionChanged() {
    QList<int> selected;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) selected << index.row();
    delete_->setEnabled(!selected.isEmpty());
    // With no row or several rows there is no single item to edit, so the edits are emptied and
    // disabled; Delete still works on several.
    if (selected.size() != 1) {
        current_ = -1;
        name_->clear();
        value_->clear();
        selected_->setChecked(false);
        EnableItemControls(false);
        return;
    }
    current_ = selected.front();
    EnableItemControls(true);
    // The limits depend on the item's encodings, so they are set anew for the item before its
    // texts are shown.
    LimitItemEdits(items_[current_]);
    name_->setText(items_[current_].label);
    value_->setText(items_[current_].value);
    selected_->setChecked(items_[current_].selected != 0);
}

void CListWizardDlg::OnNew() {
    items_.append(CFieldValue(UntitledText(), UntitledText(), 0));
    current_ = int(items_.size()) - 1;
    Refill(false);
    list_->scrollToItem(list_->item(current_));
    // Refill selected the new row with signals blocked, so OnSelectionChanged did not run and the
    // controls are set up here.
    EnableItemControls(true);
    delete_->setEnabled(true);
    ok_->setEnabled(true);
    LimitItemEdits(items_.back());
    name_->setText(UntitledText());
    value_->setText(UntitledText());
    selected_->setChecked(false);
    name_->setFocus();
}

void CListWizardDlg::OnNameEdited(const QString& text) {
    if (current_ < 0) return;
    items_[current_].label = text;
    Refill(true);
}

void CListWizardDlg::OnValueEdited(const QString& text) {
    if (current_ < 0) return;
    items_[current_].value = text;
    Refill(true);
}

void CListWizardDlg::OnSelectedClicked() {
    if (current_ < 0) return;
    const bool checked = selected_->isChecked();
    // Keeps at most one item preselected: with item 1 flagged, ticking item 3 clears 1 and then
    // flags 3, and Refill records 3.
    if (checked && selectedItem_ >= 0) items_[selectedItem_].selected = 0;
    items_[current_].selected = checked ? 1 : 0;
    Refill(true);
}

void CListWizardDlg::OnNextField(QLineEdit* focused) {
    if (focused == value_ && current_ >= 0) {
        CFieldValue& item = items_[current_];
        const QString untitled = UntitledText();
        // A new item labelled Red whose value is still the untitled text gets Red as its value; a
        // value the user has already changed is kept.
        if (item.label != untitled && item.value == untitled) {
            item.value = item.label;
            value_->setText(CutToStoredBytes(item.value, kRecordTextBytes, item.valueEncoding));
            Refill(true);
        }
    }
    focused->selectAll();
}

void CListWizardDlg::OnDelete() {
    const QList<QModelIndex> rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    // Ctrl counts if either the tracked key state or the keyboard query reports it.
    const bool ctrl = ctrlDown_ || (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    if (!ctrl && AskFor(this, BuilderIds::IDS_CONFIRM_DELETE_VALUES, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QList<int> selected;
    for (const QModelIndex& index : rows) selected << index.row();
    std::sort(selected.begin(), selected.end());
    // Removes from the highest index down so that the remaining indexes stay valid: for rows 1 and
    // 3, removing 1 first would move row 3 to 2.
    for (auto index = selected.rbegin(); index != selected.rend(); ++index) items_.removeAt(*index);
    // Reset before Refill, which would otherwise select whichever item now stands at the old
    // index.
    current_ = -1;
    Refill(true);
    name_->clear();
    value_->clear();
    selected_->setChecked(false);
    EnableItemControls(false);
    delete_->setEnabled(false);
    list_->setFocus();
}

void CListWizardDlg::accept() {
    if (target != nullptr) {
        *target = items_;
    }
    QDialog::accept();
}

bool CListWizardDlg::OnWindowMessage(uint32_t message, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                     LRESULT& answer) {
    switch (message) {
        case WM_QUERY_EDITABLE:
            answer = 1;
            return true;
        case WM_DELETE_SELECTION:
            // The message counts as handled even when nothing is selected and nothing is deleted.
            if (!list_->selectedItems().isEmpty()) OnDelete();
            return true;
        default:
            return false;
    }
}

bool CListWizardDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // For the Ctrl key itself the event type tells whether it is down; for other keys the
            // modifiers do, which also corrects a missed press or release.
            ctrlDown_ = key->key() == Qt::Key_Control ? event->type() == QEvent::KeyPress
                                                      : (key->modifiers() & Qt::ControlModifier) != 0;
            break;
        }
        case QEvent::FocusIn:
            // After the focus change has settled, as the edit then selects its whole text.
            if (watched == name_ || watched == value_) {
                auto* edit = static_cast<QLineEdit*>(watched);
                QMetaObject::invokeMethod(
                    this, [this, edit] { OnNextField(edit); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    // The filter only observes; the base class decides whether the event goes on to the child.
    return CValWizardDlg::eventFilter(watched, event);
}
