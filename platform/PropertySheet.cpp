/*
 * Runs a tabbed sheet whose pages make their controls on first activation and exchange their
 * fields with them. Every change of page goes through SetActivePage, which asks the old page to
 * leave and the new one to enter before it moves activeIndex_. While the sheet itself changes the
 * tabs, switching_ keeps the tab widget's signal from starting another change.
 */
#include "platform/PropertySheet.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

PropertyPage::PropertyPage(ResourceId templateId, ResourceId captionId)
    : templateId_(templateId), captionId_(captionId) {}

QString PropertyPage::Caption() const {
    if (captionId_) return LoadResourceString(captionId_);
    const DialogInfo* dialog = Resources::Instance().Dialog(templateId_);
    return dialog ? dialog->caption : QString();
}

void PropertyPage::Create() {
    if (created_) return;
    // Set before the exchange, since UpdateData does nothing on a page that is not created.
    created_ = true;
    CreateControls();
    UpdateData(false);
    OnInitDialog();
}

bool PropertyPage::UpdateData(bool saveAndValidate) {
    // No controls yet, so nothing can fail and the fields stay as they are.
    if (!created_) return true;
    DataExchange exchange(saveAndValidate);
    exchanging_ = true;
    DoDataExchange(exchange);
    exchanging_ = false;
    return !exchange.Failed();
}

bool PropertyPage::OnSetActive() {
    Create();
    return true;
}

bool PropertyPage::OnKillActive() {
    // Leaving a page saves its controls into its fields; a failed check keeps the page active.
    return UpdateData(true);
}

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, bool withButtons)
    : QDialog(parent), tabs_(new QTabWidget(this)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    if (withButtons) {
        buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons_, &QDialogButtonBox::accepted, this, &PropertySheet::accept);
        connect(buttons_, &QDialogButtonBox::rejected, this, &PropertySheet::reject);
        layout->addWidget(buttons_);
    }
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

PropertySheet::~PropertySheet() {
    // Pages still in the tabs would be deleted as children of the sheet, so they are handed back
    // first.
    RemoveAllPages();
}

void PropertySheet::AddPage(PropertyPage* page) {
    if (!page || pages_.contains(page)) return;
    pages_.append(page);
    // Qt makes the first tab added current and signals it; that is ignored here, and SetActivePage
    // below activates the page properly.
    switching_ = true;
    tabs_->addTab(page, page->Caption());
    switching_ = false;
    if (pages_.size() == 1) SetActivePage(0);
}

void PropertySheet::RemovePage(PropertyPage* page) {
    qsizetype index = pages_.indexOf(page);
    if (index < 0) return;
    const bool wasActive = index == activeIndex_;
    switching_ = true;
    tabs_->removeTab(int(index));
    pages_.removeAt(index);
    page->hide();
    page->setParent(nullptr);
    switching_ = false;
    // Only the removal of the active page shows another one.
    if (!wasActive) {
        // The active page moved one place down: with page 2 active, removing page 0 makes it page
        // 1.
        if (index < activeIndex_) --activeIndex_;
        return;
    }
    // With no active index, SetActivePage does not ask the removed page to leave. Removing the
    // last of three pages then activates min(2, 1) = 1.
    activeIndex_ = -1;
    if (!pages_.isEmpty()) SetActivePage(std::min(int(index), PageCount() - 1));
}

void PropertySheet::RemoveAllPages() {
    while (!pages_.isEmpty()) RemovePage(pages_.last());
}

PropertyPage* PropertySheet::GetActivePage() const {
    // Index -1 gives null.
    return pages_.value(activeIndex_);
}

int PropertySheet::GetActiveIndex() const {
    return activeIndex_;
}

bool PropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= PageCount()) return false;
    if (index == activeIndex_) return true;
    if (PropertyPage* leaving = GetActivePage(); leaving && !leaving->OnKillActive()) return false;
    PropertyPage* entering = pages_[index];
    if (!entering->OnSetActive()) {
        // The old page has already agreed to leave, so it is activated again when the new one
        // refuses.
        if (PropertyPage* previous = GetActivePage()) previous->OnSetActive();
        return false;
    }
    activeIndex_ = index;
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
    return true;
}

// The user clicked a tab: the tab widget has already switched, so a refusal switches it back.
void PropertySheet::OnTabChanged(int index) {
    if (switching_) return;
    // Still the old page's index, as only SetActivePage moves it.
    int previous = activeIndex_;
    if (!SetActivePage(index)) {
        switching_ = true;
        tabs_->setCurrentIndex(previous);
        switching_ = false;
    }
}

void PropertySheet::accept() {
    // A refusal keeps the sheet open, before any page has had OnOK.
    if (PropertyPage* active = GetActivePage(); active && !active->OnKillActive()) return;
    for (PropertyPage* page : pages_)
        if (page->IsCreated()) page->OnOK();
    QDialog::accept();
}

void PropertySheet::reject() {
    // Unlike OK, the active page is not asked and cannot stop the closing.
    for (PropertyPage* page : pages_)
        if (page->IsCreated()) page->OnCancel();
    QDialog::reject();
}
