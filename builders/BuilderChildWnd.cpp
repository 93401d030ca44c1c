/*
 * Creates the toolbar of a builder window and the window content beneath it. The toolbar turns a
 * list of command ids into the main frame's shared actions, so a click reaches the same command as
 * the menu does. When the frame's client is created, the view is made first and the derived class
 * then supplies the toolbar through CreateToolBar.
 */
#include "builders/BuilderChildWnd.h"

#include "builders/resources/BuilderIds.h"
#include "platform/DocTemplate.h"
#include "platform/MdiFrameWindow.h"
#include "platform/View.h"
#include "shell/WindowUtilities.h"

#include <QAction>
#include <QMainWindow>
#include <QPushButton>

using namespace BuilderIds;

CBuilderToolBar::CBuilderToolBar(ResourceId buttonsId, QWidget* parent) : QToolBar(parent) {
    setIconSize(QSize(16, 16));
    setAllowedAreas(Qt::TopToolBarArea);
    const std::vector<ResourceId>* buttons = Resources::Instance().ToolBar(buttonsId);
    MdiFrameWindow* main = MainMdiFrame();
    for (size_t slot = 0; buttons != nullptr && slot < buttons->size(); ++slot) {
        const ResourceId command = (*buttons)[slot];
        if (command == ID_BUILD_ACTIONS) {
            buildActions_ = new QPushButton(LoadResourceString(IDS_BUILD_ACTIONS), this);
            // The designed size at least; larger where the font needs it for the text.
            buildActions_->setMinimumSize(IsLargeFontMode() ? 100 : 80, 22);
            if (main != nullptr) {
                // The button isn't a tool button of the action, so it is tied by hand: a click
                // triggers the action, and each change of the action updates the button's enabled
                // state.
                QAction* action = main->Commands().Action(command);
                QObject::connect(buildActions_, &QPushButton::clicked, action, &QAction::trigger);
                QObject::connect(action, &QAction::changed, buildActions_,
                                 [this, action] { buildActions_->setEnabled(action->isEnabled()); });
            }
            addWidget(buildActions_);
        } else if (command == 0 || main == nullptr) {
            // Id 0 in the list stands for a separator.
            addSeparator();
        } else {
            addAction(main->Commands().Action(command));
        }
    }
}

bool CBuilderChildWnd::OnCreateClient(const CreateContext& context) {
    // A main window inside the frame lets the toolbar dock, and float where the toolbar allows it.
    auto* client = new QMainWindow;
    // QMainWindow is a top-level window by default; this flag makes it an ordinary child widget
    // that can sit inside the frame.
    client->setWindowFlags(Qt::Widget);
    View* view = context.CreateView(client);
    if (view == nullptr) {
        // The client has no parent yet, so it must be deleted here or it would leak.
        delete client;
        return false;
    }
    client->setCentralWidget(view);
    toolBar_ = CreateToolBar(client);
    client->addToolBar(Qt::TopToolBarArea, toolBar_);
    setWidget(client);
    SetActiveView(view);
    return true;
}
