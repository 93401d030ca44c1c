/*
 * Builds the main frame's toolbars from a table of definitions and has their icons drawn ahead of
 * time. The Actions palette factory has to be set first, because CToolBarManager copies it when
 * constructed; CreateDefaultBars then calls it for the palette's bar. DrawFirstIconsAhead and
 * CreateToolBars read the same MainFrameToolBars table, and the second waits for the first one's
 * drawing to end.
 */
#include "shell/Toolbars.h"

#include "platform/DeferredIcon.h"
#include "platform/MdiFrameWindow.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/MainFrame.h"
#include "shell/resources/AppIcons.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/services/ActionTreeServices.h"

#include <QGuiApplication>

using namespace AppIds;

namespace {

constexpr int kButtonSize = 16;

// The static is made at the first call, so the factory can be set at any point of start-up,
// whatever the order in which other statics are initialised.
CToolBarManager::PaletteFactory& ActionsPaletteFactory() {
    static CToolBarManager::PaletteFactory factory;
    return factory;
}

// Walks the ids by number, so the tools' ids must run without gaps from ID_TOOL_SELECT to
// ID_TOOL_LAST; a tool numbered outside that range gets no button.
std::vector<ResourceId> PaletteButtons() {
    std::vector<ResourceId> buttons;
    for (ResourceId tool = ID_TOOL_SELECT; tool <= ID_TOOL_LAST; ++tool) buttons.push_back(tool);
    return buttons;
}

}  // namespace

QString ToolBarObjectName(ResourceId controlId) {
    return QStringLiteral("ToolBar%1").arg(controlId);
}

CFixedToolbar::CFixedToolbar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
    setIconSize(QSize(kButtonSize, kButtonSize));
}

void SetActionsPaletteFactory(CToolBarManager::PaletteFactory factory) {
    ActionsPaletteFactory() = std::move(factory);
}

CToolBarManager::CToolBarManager(MdiFrameWindow* frame)
    : frame_(frame), paletteFactory_(ActionsPaletteFactory()) {}

std::vector<ToolBarDefinition> CToolBarManager::MainFrameToolBars() {
    using namespace FrameworkIds;
    return {
        {ID_VIEW_TOOLBAR,
         IDS_TOOLBAR_TITLE,
         {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR,
          ID_EDIT_INSERT, 0, ID_HELP_HOME_PAGE},
         Qt::TopToolBarArea},
        {ID_ACTIONS_BAR, IDS_ACTIONS_TITLE, PaletteButtons(), Qt::LeftToolBarArea},
        // Docked on the top row after the standard toolbar, so next to it.
        {ID_ATTRIBUTES_BAR,
         IDS_ATTRIBUTES_TITLE,
         {ID_RESULTS_HTML, ID_NO_RESULTS_HTML, ID_ERROR_HTML},
         Qt::TopToolBarArea},
    };
}

// Stops at the first bar that cannot be made; the bars before it stay in the frame.
bool CToolBarManager::CreateDefaultBars(const std::vector<ToolBarDefinition>& definitions) {
    for (const ToolBarDefinition& definition : definitions) {
        QString title = LoadResourceString(definition.titleId);
        // The palette is recognised by its title, not its control id, so no other bar may carry
        // the text of IDS_ACTIONS_TITLE while a factory is set.
        bool isPalette = title == LoadResourceString(IDS_ACTIONS_TITLE);
        CFixedToolbar* toolBar =
            isPalette && paletteFactory_ ? paletteFactory_(title, frame_) : new CFixedToolbar(title, frame_);
        if (!toolBar) return false;
        toolBar->setObjectName(ToolBarObjectName(definition.controlId));
        frame_->Commands().FillToolBar(toolBar, definition.buttons);
        frame_->addToolBar(definition.area, toolBar);
        toolBar->setVisible(definition.visible);
    }
    return true;
}

std::future<void> CMainFrame::DrawFirstIconsAhead() {
    QList<QIcon> icons;
    // A button takes the program's own icon where it has one, the resource's otherwise; drawing the null
    // one of the two costs nothing.
    for (const ToolBarDefinition& definition : CToolBarManager::MainFrameToolBars())
        if (definition.visible)
            for (ResourceId button : definition.buttons)
                icons << AppIcon(button) << Resources::Instance().Icon(button);
    // The Workspace bar's tabs show theirs at the small icon size, the buttons' size.
    for (ResourceId tab : {FrameCommandIds::IDI_DATA_SOURCES_TAB, FrameCommandIds::IDI_SNIPPETS_TAB})
        icons << Resources::Instance().Icon(tab);
    return DrawIconsAhead(std::move(icons), QSize(kButtonSize, kButtonSize), qApp->devicePixelRatio());
}

bool CMainFrame::CreateToolBars() {
    // The future is invalid when no drawing was started, and waiting on it then would be undefined
    // behaviour.
    if (firstIconsDrawing_.valid()) firstIconsDrawing_.wait();
    ApplyAppIcons(Commands());
    return toolBarManager_->CreateDefaultBars(CToolBarManager::MainFrameToolBars());
}

IActionItem* CMainFrame::GetCurrentToolEntry() const {
    if (currentTool_ == int32_t(ID_TOOL_SELECT)) return nullptr;
    // Without a palette factory the Actions bar is a plain CFixedToolbar; the cast then gives null
    // and there is no current entry, the same answer as for the select tool.
    const auto* palette = dynamic_cast<const IActionsPalette*>(FindToolBar(ToolBarKind::Actions));
    return palette != nullptr ? palette->GetPrototype(currentTool_) : nullptr;
}
