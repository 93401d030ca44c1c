/*
 * Activates a page through the framework, then refreshes its controls.
 */
#include "actions/SearchActionPage.h"

bool CSearchActionPage::OnSetActive() {
    if (!PropertyPage::OnSetActive()) return false;
    EnableControls();
    return true;
}
