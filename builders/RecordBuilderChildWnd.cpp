/*
 * Gives the New Record Builder's toolbar its resource and title, and shows or hides that toolbar
 * only while it floats.
 */
#include "builders/RecordBuilderChildWnd.h"

#include "builders/resources/BuilderIds.h"

using namespace BuilderIds;

CRecordBuilderToolBar::CRecordBuilderToolBar(QWidget* parent)
    : CBuilderToolBar(IDR_RECORD_BUILDER_TOOLBAR, parent) {
    setWindowTitle(LoadResourceString(IDS_RECORD_BUILDER_TOOLBAR));
}

void CRecordChildWnd::ShowFloatingToolBar(bool show) {
    if (ToolBar() != nullptr && ToolBar()->isFloating()) ToolBar()->setVisible(show);
}
