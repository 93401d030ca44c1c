/*
 * Runs one document window of the MDI area, from its first view to its close. OnCreateClient makes
 * that view and hands it to SetActiveView; the active view then leads to the document, the title
 * and the first stop for commands. Closing asks the document for consent, and ends the document
 * too when no other frame shows it.
 */
#include "platform/MdiChildFrame.h"

#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/MdiFrameWindow.h"
#include "platform/View.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <algorithm>

MdiChildFrame::MdiChildFrame() {
    // An accepted close destroys the frame, so a pointer kept across a close must be guarded; a
    // refused one leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
}

void MdiChildFrame::SetActiveView(View* view) {
    View* previous = activeView_;
    if (previous == view) return;
    // Stored before either view is told, so a handler that asks for the active view gets the new
    // one.
    activeView_ = view;
    if (previous) previous->OnActivateView(false, view, previous);
    if (view) view->OnActivateView(true, view, previous);
}

void MdiChildFrame::KeepInsideArea() {
    const QMdiArea* area = mdiArea();
    if (!placedByArea_ || area == nullptr) return;
    const QSize room = area->viewport()->size();
    // With room 800 and width 300, x = 600 becomes 500. A frame 900 wide gives -100, raised to 0,
    // so the left and top edges win when it does not fit.
    move(std::max(0, std::min(x(), room.width() - width())),
         std::max(0, std::min(y(), room.height() - height())));
}

Document* MdiChildFrame::GetActiveDocument() const {
    return activeView_ ? activeView_->GetDocument() : nullptr;
}

void MdiChildFrame::PreCreateWindow(CreateStruct&) {}

bool MdiChildFrame::OnCreateClient(const CreateContext& context) {
    View* view = context.CreateView(this);
    if (!view) return false;
    setWidget(view);
    SetActiveView(view);
    return true;
}

void MdiChildFrame::OnMDIActivate(bool active, MdiChildFrame*) {
    // activeView_ is kept on deactivation, so the same view is told when the frame becomes active
    // again.
    if (activeView_)
        activeView_->OnActivateView(active, active ? activeView_ : nullptr, active ? nullptr : activeView_);
}

void MdiChildFrame::SetMinTrackSize(const QSize& size) {
    setMinimumSize(size);
}

void MdiChildFrame::SetMaxTrackSize(const QSize& size) {
    // One side at zero is enough to lift the limit: 400 x 0 means no maximum at all.
    setMaximumSize(size.width() > 0 && size.height() > 0 ? size : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void MdiChildFrame::UpdateTitle() {
    Document* document = GetActiveDocument();
    if (!document) return;
    // Frames count once however many views they hold, in the order of the document's views: two
    // views in one frame and a third in another give ":1" and ":2".
    QList<MdiChildFrame*> frames;
    for (View* view : document->Views())
        if (MdiChildFrame* frame = view->ParentFrame(); frame && !frames.contains(frame)) frames << frame;
    QString title = document->Title();
    if (frames.size() > 1) title += QStringLiteral(":%1").arg(frames.indexOf(this) + 1);
    setWindowTitle(title);
}

bool MdiChildFrame::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    return (activeView_ && activeView_->OnCmdMsg(id, pass, ui)) || DispatchOwnCommand(id, pass, ui);
}

void MdiChildFrame::closeEvent(QCloseEvent* event) {
    Document* document = GetActiveDocument();
    if (document && !document->CanCloseFrame(this)) {
        event->ignore();
        return;
    }
    // Stays true when each view of the document sits in this frame, so a split frame still counts
    // as the last.
    bool lastFrame = true;
    if (document)
        for (View* view : document->Views()) lastFrame = lastFrame && view->ParentFrame() == this;
    if (document && lastFrame) document->OnCloseDocument();
    QMdiSubWindow::closeEvent(event);
}
