/*
 * Ties a widget to a document: updates repaint it, and its destruction has the document remove it.
 */
#include "platform/View.h"

#include "platform/Document.h"
#include "platform/MdiChildFrame.h"

View::View(QWidget* parent) : QWidget(parent) {}

View::~View() {
    if (document_) document_->RemoveView(this);
}

MdiChildFrame* View::ParentFrame() const {
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
        if (auto* frame = dynamic_cast<MdiChildFrame*>(parent)) return frame;
    return nullptr;
}

void View::OnUpdate(View*, intptr_t) {
    update();
}

void View::OnActivateView(bool, View*, View*) {}

bool View::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    // The short circuit keeps a command that the view itself has handled from reaching the
    // document.
    return DispatchOwnCommand(id, pass, ui) || (document_ && document_->OnCmdMsg(id, pass, ui));
}
