/*
 * Sets up the Search Builder's frame: a toolbar that can be neither moved nor floated, and the
 * window's default and minimum sizes.
 */
#include "builders/SearchBuilderChildWnd.h"

#include "builders/resources/BuilderIds.h"
#include "platform/DocTemplate.h"
#include "shell/WindowUtilities.h"

using namespace BuilderIds;

CSearchBuilderToolBar::CSearchBuilderToolBar(QWidget* parent)
    : CBuilderToolBar(IDR_SEARCH_BUILDER_TOOLBAR, parent) {
    setMovable(false);
    setFloatable(false);
}

CMDIChildSearchBuilderWnd::CMDIChildSearchBuilderWnd() {
    // Large-font sizes are about 1.25 times the normal ones: 420 becomes 525.
    SetMinTrackSize(IsLargeFontMode() ? QSize(525, 512) : QSize(420, 410));
}

void CMDIChildSearchBuilderWnd::SetDefaultSize(CreateStruct& create) {
    create.size = IsLargeFontMode() ? kLargeFontDefaultSize : kDefaultSize;
}
