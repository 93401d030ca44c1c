#include "builders/SearchBuilderChildWnd.h"

#include "builders/resources/BuilderIds.h"
#include "platform/DocTemplate.h"
#include "platform/MdiFrameWindow.h"
#include "platform/View.h"
#include "shell/WindowUtilities.h"

#include <QAction>
#include <QMainWindow>
#include <QPushButton>

using namespace BuilderIds;

CSearchBuilderToolBar::CSearchBuilderToolBar(QWidget* parent) : QToolBar(parent) {
    setIconSize(QSize(16, 16));
    setAllowedAreas(Qt::TopToolBarArea);
    setMovable(false);
    setFloatable(false);
    const std::vector<ResourceId>* buttons = Resources::Instance().ToolBar(IDR_SEARCH_BUILDER_TOOLBAR);
    MdiFrameWindow* main = MainMdiFrame();
    for (size_t slot = 0; buttons != nullptr && slot < buttons->size(); ++slot) {
        const ResourceId command = (*buttons)[slot];
        if (command == ID_BUILD_ACTIONS) {
            buildActions_ = new QPushButton(LoadResourceString(IDS_BUILD_ACTIONS), this);
            buildActions_->setFixedSize(IsLargeFontMode() ? 100 : 80, 22);
            if (main != nullptr) {
                QAction* action = main->Commands().Action(command);
                QObject::connect(buildActions_, &QPushButton::clicked, action, &QAction::trigger);
                QObject::connect(action, &QAction::changed, buildActions_,
                                 [this, action] { buildActions_->setEnabled(action->isEnabled()); });
            }
            addWidget(buildActions_);
        } else if (command == 0 || main == nullptr) {
            addSeparator();
        } else {
            addAction(main->Commands().Action(command));
        }
    }
}

CMDIChildSearchBuilderWnd::CMDIChildSearchBuilderWnd() {
    SetMinTrackSize(IsLargeFontMode() ? QSize(525, 512) : QSize(420, 410));
}

void CMDIChildSearchBuilderWnd::SetDefaultSize(CreateStruct& create) {
    create.size = IsLargeFontMode() ? kLargeFontDefaultSize : kDefaultSize;
}

bool CMDIChildSearchBuilderWnd::OnCreateClient(const CreateContext& context) {
    auto* client = new QMainWindow;
    client->setWindowFlags(Qt::Widget);
    View* view = context.CreateView(client);
    if (view == nullptr) {
        delete client;
        return false;
    }
    client->setCentralWidget(view);
    toolBar_ = new CSearchBuilderToolBar(client);
    client->addToolBar(Qt::TopToolBarArea, toolBar_);
    setWidget(client);
    SetActiveView(view);
    return true;
}
