#pragma once

#include "platform/DataExchange.h"
#include "platform/NestedLoop.h"
#include "platform/Resources.h"

#include <QDialog>
#include <QList>
#include <QWidget>
#include <functional>

class QDialogButtonBox;
class QTabWidget;

// One page of a property sheet. Its controls are made when the page is first shown; the fields of the page
// and its controls are exchanged by DoDataExchange. While an exchange runs, the change notices that the page
// asked for (OnChange) are not delivered, so showing a value never looks like the user's edit.
class PropertyPage : public QWidget {
  public:
    // The caption is the string captionId, else the caption of the dialog resource templateId.
    explicit PropertyPage(ResourceId templateId = 0, ResourceId captionId = 0);

    ResourceId TemplateId() const { return templateId_; }
    QString Caption() const;
    bool IsCreated() const { return created_; }
    // Makes the controls and shows the fields in them (once).
    void Create();

    // Moves the fields into the controls (false) or the controls into the fields (true); false when a
    // check failed.
    bool UpdateData(bool saveAndValidate);
    bool IsExchanging() const { return exchanging_; }

    // Activation hooks; a page that returns false keeps the sheet where it was.
    virtual bool OnSetActive();
    virtual bool OnKillActive();
    virtual void OnOK() {}
    virtual void OnCancel() {}

  protected:
    // Makes the page's controls (with layouts); called once, before the first exchange.
    virtual void CreateControls() {}
    // After the controls show the fields; false hands the focus to nobody in particular.
    virtual bool OnInitDialog() { return true; }
    virtual void DoDataExchange(DataExchange&) {}

    // Connects a change signal of a control to a handler that is skipped while an exchange runs.
    template <typename Sender, typename Signal>
    void OnChange(Sender* control, Signal signal, std::function<void()> handler) {
        connect(control, signal, this, [this, handler = std::move(handler)] {
            if (!exchanging_) handler();
        });
    }

  private:
    ResourceId templateId_;
    ResourceId captionId_;
    bool created_ = false;
    bool exchanging_ = false;
};

// A tabbed sheet of pages, modal (DoModal) or modeless (show). Pages belong to their owners: removing a page,
// or destroying the sheet, hands it back unparented and never deletes it.
class PropertySheet : public QDialog {
  public:
    explicit PropertySheet(const QString& caption, QWidget* parent = nullptr, bool withButtons = true);
    ~PropertySheet() override;

    void AddPage(PropertyPage* page);
    void RemovePage(PropertyPage* page);
    void RemoveAllPages();
    int PageCount() const { return int(pages_.size()); }
    PropertyPage* GetPage(int index) const { return pages_.value(index); }
    PropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Leaves the active page (which may refuse) and shows the given one (which may refuse too).
    bool SetActivePage(int index);
    QTabWidget* TabControl() const { return tabs_; }

    // Runs the sheet modally; QDialog::Accepted when closed with OK.
    int DoModal() {
        const CNestedLoop open;
        return exec();
    }

    // OK: the active page must agree to be left; then every created page gets OnOK and the sheet closes.
    void accept() override;
    void reject() override;

  private:
    void OnTabChanged(int index);

    QTabWidget* tabs_;
    QDialogButtonBox* buttons_ = nullptr;
    QList<PropertyPage*> pages_;
    int activeIndex_ = -1;
    bool switching_ = false;
};
