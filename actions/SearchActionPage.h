#pragma once

#include "platform/PropertySheet.h"

#include <cstdint>

// A page of the Search action editor's sheet. The sheet writes the editor's editable state into every page;
// a page enables its controls by it whenever it becomes active.
class CSearchActionPage : public PropertyPage {
  public:
    using PropertyPage::PropertyPage;

    // The framework's activation; when it succeeds, the controls follow the editable flag.
    bool OnSetActive() override;
    // Enables or disables the page's controls by the editable flag.
    virtual void EnableControls() = 0;

    int32_t editable = 1;
    // Set when the page wrote records of the query (its tables may have changed); the window clears it.
    bool wroteQuery = false;
};
