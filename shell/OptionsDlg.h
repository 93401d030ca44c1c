#pragma once

#include "platform/PropertySheet.h"
#include "platform/Resources.h"

#include <memory>
#include <vector>

class ISourceControl;

// A page of the Preferences dialog: it loads its settings from the registry and writes them back when
// the dialog closes with OK.
class COptionsPage : public PropertyPage {
  public:
    using PropertyPage::PropertyPage;

    // Reads the page's settings into its fields; true on success.
    virtual bool LoadSettings() = 0;
    // Writes the page's fields; true on success.
    virtual bool SaveSettings() = 0;
};

// The Preferences dialog: the General page, the Text page when the program provides one, and the Source
// Control page when a source-control component reports a provider. It owns its pages.
class COptionsDlg : public PropertySheet {
  public:
    COptionsDlg(ResourceId captionId, QWidget* parent, int firstPage, ISourceControl* sourceControl);
    ~COptionsDlg() override;

    // Appends the page (a null page is ignored).
    void AddOptionsPage(COptionsPage* page);
    // Saves every page in order, stopping at the first that fails: 0 when all saved, 1 otherwise.
    int SaveAll();

  private:
    void AddPages(ISourceControl* sourceControl);

    std::vector<std::unique_ptr<COptionsPage>> pages_;
};
