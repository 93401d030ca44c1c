#pragma once

#include "platform/PropertySheet.h"
#include "shell/PropertyPage.h"

#include <QList>
#include <QSize>
#include <QWidget>
#include <memory>

class FloatingBar;

using PropertyPageList = QList<CPropertyDlgPage*>;

// The tabbed sheet of the Properties bar, without buttons. When nothing else is shown it shows its own
// default page, "No properties available.". The pages belong to their owners: removing them never deletes
// them.
class CPropertyDlgSheet : public PropertySheet {
  public:
    explicit CPropertyDlgSheet(QWidget* parent = nullptr);
    ~CPropertyDlgSheet() override;

    CPropertyDlgPage* DefaultPage() const { return defaultPage_.get(); }

    // Shows the one page (the default page for none). The page already shown alone is only refreshed
    // from its fields, so the keyboard focus stays in it.
    void SetPage(CPropertyDlgPage* page);
    // Shows the pages, the first one active (the default page for an empty list). The same pages, in any
    // order, are only refreshed and keep the active tab.
    void SetPages(const PropertyPageList& pages);
    void ShowDefaultPage();
    void UpdateActivePage();
    // The active page's leave step, as when the user turns to another tab.
    void LeaveActivePage();

  protected:
    // Escape hides the bar; function keys, system keys and keys typed with Ctrl (but Ctrl+Tab on the tabs)
    // go on to the main frame's menus and accelerators.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ReplacePages(const PropertyPageList& pages);

    std::unique_ptr<CPropertyDlgPage> defaultPage_;
};

// The content of the floating Properties bar: the sheet over the whole bar. The frame window's caption
// follows the title, and its size follows the kind of page shown.
class CPropertyDlg : public QWidget {
  public:
    explicit CPropertyDlg(FloatingBar* bar);

    const QString& Title() const { return title_; }
    void SetTitle(const QString& title);
    void SetPage(CPropertyDlgPage* page);
    void SetPages(const PropertyPageList& pages);
    void ClearPages();
    void UpdateActivePage();
    CPropertyDlgSheet& Sheet() { return sheet_; }
    // The size last given to the bar's window; empty before the first sizing.
    QSize BarSize() const { return {width_, height_}; }
    // Sizes the bar's window for the kind of the page (or for none).
    void SizeForPage(const CPropertyDlgPage* page);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    FloatingBar* bar_;
    CPropertyDlgSheet sheet_;
    QString title_;
    int width_ = 0;
    int height_ = 0;
};
