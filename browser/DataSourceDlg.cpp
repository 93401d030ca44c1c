/*
 * Shows the pane's data sources in a sorted list and turns the chosen one into a logged-in
 * descriptor. ChooseDataSource() seeds the dialog's own descriptor, the first show fills the list
 * and preselects from it, and accept() has the pane complete it. The list keeps no data source
 * kinds, only bitmaps, so a kind is turned into a bitmap on filling and back into a kind on OK.
 * The caller's target is written only after acceptance.
 */
#include "browser/DataSourceDlg.h"

#include "browser/DataSourceView.h"
#include "browser/resources/BrowserIds.h"
#include "platform/OwnedDialog.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "model/FourCC.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace BrowserIds;

namespace {

struct KindBitmap {
    uint32_t kind;
    ResourceId bitmap;
};

const KindBitmap kKindBitmaps[] = {
    {FourCC("odbc"), IDB_ODBC_DATA_SOURCE},
    {FourCC("oci "), IDB_ORACLE_DATA_SOURCE},
    {FourCC("dal "), IDB_DAL_DATA_SOURCE},
};

constexpr int kItemHeightPadding = 2;
constexpr int kBitmapHeight = 16;

// A kind missing from the table gets the ODBC bitmap, and KindOfBitmap() then reads that row back
// as "odbc". A new kind therefore needs its own entry with a bitmap no other entry uses.
ResourceId BitmapOfKind(uint32_t kind) {
    for (const KindBitmap& entry : kKindBitmaps)
        if (entry.kind == kind) return entry.bitmap;
    return IDB_ODBC_DATA_SOURCE;
}

uint32_t KindOfBitmap(ResourceId bitmap) {
    for (const KindBitmap& entry : kKindBitmaps)
        if (entry.bitmap == bitmap) return entry.kind;
    return FourCC("dflt");
}

}  // namespace

CDataSourceDlg::CDataSourceDlg(CDataSourceView* view, QWidget* parent)
    : QDialog(parent),
      view_(view),
      list_(new CBitmapListBox),
      ok_(new QPushButton(QStringLiteral("&OK"))),
      cancel_(new QPushButton(QStringLiteral("&Cancel"))) {
    if (const DialogInfo* info = Resources::Instance().Dialog(IDD_DATA_SOURCE_SELECTION))
        setWindowTitle(info->caption);
    SetControlId(list_, 1340);
    SetControlId(ok_, 1);
    SetControlId(cancel_, 2);
    list_->SetMinItemHeight(kBitmapHeight + kItemHeightPadding);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* label = new QLabel(QStringLiteral("&Select a data source:"));
    SetControlId(label, 1369);
    label->setBuddy(list_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { MakeOkDefault(true); });
    // The list's own mouse handling keeps it from reporting double clicks: the dialog watches for them.
    list_->viewport()->installEventFilter(this);
}

// A double click on an item acts as OK, once the click's own handling is over.
bool CDataSourceDlg::eventFilter(QObject* watched, QEvent* event) {
    // A double click on the empty area below the items finds no item and is ignored. The queued
    // click lets this filter return before accept() possibly opens a login dialog.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        list_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != nullptr)
        QMetaObject::invokeMethod(ok_, &QPushButton::click, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void CDataSourceDlg::showEvent(QShowEvent* event) {
    // Filling only once keeps a second show from adding every item again. The descriptor has to be
    // set before the first show to affect the preselection.
    if (!initialized_) OnInitDialog();
    QDialog::showEvent(event);
}

void CDataSourceDlg::OnInitDialog() {
    initialized_ = true;
    if (view_ != nullptr) {
        for (const auto& record : view_->Records())
            if (!record->Name.isEmpty()) list_->AddItem(record->Name, BitmapOfKind(record->HostType));
        list_->sortItems();
    }
    QString preselected;
    // With no descriptor given, the pane's own selection is used. A descriptor without a name is
    // looked up by its host name instead.
    if (descriptor_.IsUnset()) {
        if (const CDSInfo* selected = view_ != nullptr ? view_->SelectedDataSource() : nullptr)
            preselected = selected->Name;
    } else {
        preselected = descriptor_.Name.isEmpty() ? descriptor_.HostName : descriptor_.Name;
    }
    const QList<QListWidgetItem*> found =
        preselected.isEmpty() ? QList<QListWidgetItem*>()
                              : list_->findItems(preselected, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty()) list_->setCurrentItem(found.first());
    // Selecting an item already enables OK through the selection signal. This call matters when
    // nothing was found: OK is disabled and Enter goes to Cancel.
    MakeOkDefault(!found.isEmpty());
}

void CDataSourceDlg::MakeOkDefault(bool ok) {
    ok_->setEnabled(ok);
    ok_->setDefault(ok);
    cancel_->setDefault(!ok);
}

// A data source the pane cannot find, or whose login was cancelled, keeps the dialog open.
void CDataSourceDlg::accept() {
    const int row = list_->currentRow();
    // The current row can remain after its selection is removed, for example by Ctrl+click, so
    // both are checked; OK then does nothing.
    if (row < 0 || !list_->item(row)->isSelected() || view_ == nullptr) return;
    const QString name = list_->item(row)->text();
    // Only the low 16 bits of the item data are compared with the bitmap ids.
    const uint32_t kind = KindOfBitmap(list_->ItemData(row) & 0xFFFF);
    // EnsureLogin() gets the descriptor itself to work on, so this copy puts it back after a
    // failed login and leaves no half-made choice behind.
    CDSPref before;
    before.Assign(descriptor_);
    // The login is a dialog of its own; the window under this one may close while it is open.
    const QPointer<CDataSourceDlg> open(this);
    const bool loggedIn = view_->EnsureLogin(name, kind, descriptor_) != 0;
    // A null pointer means this dialog was destroyed during the login, and descriptor_ with it, so
    // no member may be touched any more.
    if (open == nullptr) return;
    if (!loggedIn) {
        descriptor_.Assign(before);
        return;
    }
    QDialog::accept();
}

int ChooseDataSource(const CDSPref* fallback, CDSPref* target, CDataSourceView* view, QWidget* parent) {
    if (target == nullptr) return 0;
    COwnedDialog<CDataSourceDlg> dialog(parent, view);
    if (!target->IsUnset())
        dialog->Descriptor().CopyFrom(target);
    else if (fallback != nullptr && !fallback->IsUnset())
        dialog->Descriptor().CopyFrom(fallback);
    if (!dialog.Accepted()) return 0;
    // The dialog worked on its own copy, so every return before this line leaves the target
    // unchanged.
    target->Assign(dialog->Descriptor());
    return IDOK;
}
