/*
 * Shows property pages in a tabbed sheet inside a floating bar and fits the bar's size to the kind
 * of page. CPropertyDlg passes pages to its CPropertyDlgSheet, then sizes the bar and updates the
 * active page's controls. The sheet refreshes pages it already shows; otherwise it runs the active
 * page's leave step, removes the old pages and adds the new ones. A key filter on the whole
 * application decides which keys typed in the sheet go to the main frame. Pages must be
 * CPropertyDlgPage objects, since the sheet casts to that type without a check.
 */
#include "shell/PropertiesBar.h"

#include "platform/Bars.h"
#include "shell/MainFrame.h"
#include "shell/WindowUtilities.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The page shown when there is nothing else to show.
class CNoPropertiesPage : public CPropertyDlgPage {
  protected:
    void CreateControls() override {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("No properties available."), this));
        layout->addStretch();
    }
};

// Runs a change of the sheet's pages and gives the keyboard focus back to where it was.
template <typename Change>
void KeepingFocus(Change change) {
    // A QPointer becomes null if the change destroys the widget, so focus is never set on a
    // deleted one.
    QPointer<QWidget> focused = QApplication::focusWidget();
    change();
    if (focused) focused->setFocus();
}

// Decides whether a key belongs to the main frame's shortcuts. F4, F6 and anything typed with Alt
// go there, and so does anything with Ctrl except Ctrl+Tab while the tabs have the focus. Ctrl+C
// in an edit therefore goes to the main frame, while plain letters stay in the control.
bool LeftToMainFrame(const QKeyEvent& key, bool onTabs) {
    if (key.key() == Qt::Key_F4 || key.key() == Qt::Key_F6) return true;
    if (key.modifiers() & Qt::AltModifier) return true;
    const bool ctrlTabOnTabs = key.key() == Qt::Key_Tab && onTabs;
    return (key.modifiers() & Qt::ControlModifier) && !ctrlTabOnTabs;
}

struct BarPixels {
    int width;
    int height;
};

// Gives the bar's size before the adjustments for font and language. No page counts as Standard,
// which gives 365 by 155.
BarPixels BarPixelsFor(const CPropertyDlgPage* page) {
    using Size = CPropertyDlgPage::BarSize;
    switch (page ? page->GetBarSize() : Size::Standard) {
        case Size::Assign:
            return {481, 183};
        case Size::DataSource:
            return {365, 136};
        case Size::SnippetFolder:
            return {447, 100};
        case Size::Snippet:
            return {449, 122};
        case Size::Table:
            return {365, 107};
        case Size::Standard:
            break;
    }
    return {365, 155};
}

}  // namespace

// ---- CPropertyDlgSheet ----

CPropertyDlgSheet::CPropertyDlgSheet(QWidget* parent)
    : PropertySheet(QStringLiteral("PropertyDlg"), parent, false), defaultPage_(new CNoPropertiesPage) {
    // A child of the bar, not a dialog window of its own.
    setWindowFlags(Qt::Widget);
    AddPage(defaultPage_.get());
    // Installed on the application, the filter sees the keys of the controls inside the pages
    // without being installed on each of them.
    qApp->installEventFilter(this);
}

CPropertyDlgSheet::~CPropertyDlgSheet() {
    // Done here because defaultPage_ is destroyed right after this body, before the base class,
    // which would otherwise still hold the page.
    RemoveAllPages();
}

void CPropertyDlgSheet::SetPage(CPropertyDlgPage* page) {
    // A page not yet created has no controls to refresh, so it takes the full path through
    // ReplacePages.
    if (page && PageCount() == 1 && GetPage(0) == page && page->IsCreated()) {
        page->UpdateData(false);
        return;
    }
    ReplacePages({page ? page : defaultPage_.get()});
}

void CPropertyDlgSheet::SetPages(const PropertyPageList& pages) {
    bool same = PageCount() == pages.size();
    for (int index = 0; same && index < PageCount(); ++index) {
        auto* shown = static_cast<CPropertyDlgPage*>(GetPage(index));
        // The counts are equal, so finding each shown page in the list is enough and the order
        // does not matter: A, B shown and B, A asked for is a refresh.
        same = pages.contains(shown) && shown->IsCreated();
    }
    if (same) {
        for (CPropertyDlgPage* page : pages) page->UpdateData(false);
        return;
    }
    ReplacePages(pages.isEmpty() ? PropertyPageList{defaultPage_.get()} : pages);
}

void CPropertyDlgSheet::ShowDefaultPage() {
    if (PageCount() == 1 && GetPage(0) == defaultPage_.get()) return;
    ReplacePages({defaultPage_.get()});
}

void CPropertyDlgSheet::ReplacePages(const PropertyPageList& pages) {
    KeepingFocus([&] {
        // Must come before the removal, as afterwards there is no active page whose edits could be
        // stored.
        LeaveActivePage();
        RemoveAllPages();
        for (CPropertyDlgPage* page : pages) AddPage(page);
        SetActivePage(0);
    });
}

// A page taken away is left as if the user had turned to another one, so that it stores its edits.
void CPropertyDlgSheet::LeaveActivePage() {
    if (PropertyPage* active = GetActivePage()) active->OnKillActive();
}

void CPropertyDlgSheet::UpdateActivePage() {
    if (auto* page = static_cast<CPropertyDlgPage*>(GetActivePage())) page->UpdateControls();
}

bool CPropertyDlgSheet::eventFilter(QObject* watched, QEvent* event) {
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter gets the events of the whole application, so those from outside the sheet pass
    // on. A popup or dialog opened from a page is a window of its own and does not count as
    // inside.
    if (!keyEvent || !widget || !isAncestorOf(widget)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
        if (CMainFrame* frame = CMainFrame::Instance()) frame->TogglePropertiesBar();
        return true;
    }
    // Qt sends ShortcutOverride before it tries a shortcut, to let the focused control claim the
    // key. Only this stage is decided here; other key presses reach the control as usual.
    if (event->type() != QEvent::ShortcutOverride) return false;
    if (!LeftToMainFrame(*key, widget == TabControl()->tabBar())) return false;
    // Not taken by the control, so the shortcut of the main frame runs.
    event->ignore();
    // Stops the event before the control could accept it and so keep the shortcut from running.
    return true;
}

// ---- CPropertyDlg ----

CPropertyDlg::CPropertyDlg(FloatingBar* bar) : bar_(bar), sheet_(this) {
    const int large = IsLargeFontMode() ? 1 : 0;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&sheet_);
    sheet_.layout()->setContentsMargins(4 + large, 6 + 2 * large, 4 + large, 2);
    if (bar_) bar_->setWidget(this);
}

void CPropertyDlg::SetTitle(const QString& title) {
    // Without a bar the title is not remembered either, so Title() stays empty.
    if (title == title_ || !bar_) return;
    title_ = title;
    bar_->setWindowTitle(title);
}

void CPropertyDlg::SetPage(CPropertyDlgPage* page) {
    sheet_.SetPage(page);
    SizeForPage(page);
    UpdateActivePage();
}

void CPropertyDlg::SetPages(const PropertyPageList& pages) {
    sheet_.SetPages(pages);
    if (!pages.isEmpty()) SizeForPage(pages.first());
    UpdateActivePage();
}

void CPropertyDlg::ClearPages() {
    sheet_.ShowDefaultPage();
    SizeForPage(static_cast<CPropertyDlgPage*>(sheet_.GetActivePage()));
    UpdateActivePage();
}

void CPropertyDlg::UpdateActivePage() {
    sheet_.UpdateActivePage();
}

void CPropertyDlg::SizeForPage(const CPropertyDlgPage* page) {
    BarPixels size = BarPixelsFor(page);
    if (IsLargeFontMode()) {
        const bool assign = page && page->GetBarSize() == CPropertyDlgPage::BarSize::Assign;
        // Multiplied before dividing, to lose less to integer rounding. For Assign in large font
        // mode the width is 481 * 10 / 8 = 601, plus 50 = 651, and the height 183 * 20 / 16 = 228.
        size.width = size.width * 10 / 8 + (assign ? 50 : 25);
        size.height = size.height * 20 / 16;
    }
    if (IsJapaneseUserLanguage()) size.width += 60;
    // The bar is sized only when the wanted size differs from the last one given, so turning
    // between pages of the same size leaves the window as it is.
    if ((size.width == width_ && size.height == height_) || !bar_) return;
    width_ = size.width;
    height_ = size.height;
    bar_->SetFloatingSize(QSize(width_, height_));
}

void CPropertyDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateActivePage();
}

// Removes a page from the sheet it sits in, if there is one. The sheet is searched upwards because
// the page may lie several widgets below it.
void TakePageOutOfSheet(CPropertyDlgPage* page) {
    CPropertyDlgSheet* sheet = nullptr;
    for (QWidget* parent = page->parentWidget(); parent != nullptr && sheet == nullptr;
         parent = parent->parentWidget())
        sheet = dynamic_cast<CPropertyDlgSheet*>(parent);
    if (sheet == nullptr) return;
    // Only the active page can hold edits still to be stored, and it must run its leave step while
    // it is in the sheet.
    if (sheet->GetActivePage() == page) sheet->LeaveActivePage();
    sheet->RemovePage(page);
    if (sheet->PageCount() == 0) sheet->ShowDefaultPage();
}
