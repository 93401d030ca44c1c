/*
 * Creates documents with their frames and views from the factories a template holds, and keeps the
 * list of its open documents. OpenDocumentFile registers the document, builds the frame and its
 * client, then loads or initialises the content, and only then updates the views and shows the
 * frame. MatchDocType lets a caller compare how well templates suit a path, and finds a document
 * already open on it.
 */
#include "platform/DocTemplate.h"

#include "platform/Document.h"
#include "platform/MdiChildFrame.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "platform/View.h"
#include "platform/WindowMessages.h"
#include "platform/resources/FrameworkIds.h"

#include <QFileInfo>
#include <QMdiArea>

namespace {

// A frame that names no size of its own opens over most of the workspace, as a new window does on a
// desktop; no frame opens smaller than what it shows needs, nor larger than the shown workspace, where its
// title bar and close button would be out of reach.
QSize InitialFrameSize(const MdiChildFrame::CreateStruct& create, const MdiChildFrame* frame,
                       const QMdiArea* area) {
    const bool given = create.size.isValid() && !create.size.isEmpty();
    const QSize workspace = area->viewport()->size();
    // An area of 800 by 600 gives 600 by 450 when the frame names no size. The minimum is applied
    // before the workspace limit, so the limit wins where both cannot hold; a hidden area sets no
    // limit.
    const QSize size = (given ? create.size : workspace * 3 / 4).expandedTo(frame->minimumSizeHint());
    return area->isVisible() ? size.boundedTo(workspace) : size;
}

}  // namespace

View* CreateContext::CreateView(QWidget* parent) const {
    View* view = newView ? newView() : nullptr;
    if (!view) return nullptr;
    view->setParent(parent);
    if (document) document->AddView(view);
    return view;
}

bool IsSameFile(const QString& first, const QString& second) {
    QFileInfo a(first), b(second);
    QString canonicalA = a.canonicalFilePath(), canonicalB = b.canonicalFilePath();
    // A canonical path resolves links but is empty for a file that does not exist, so two links to
    // one file match, while a missing file is compared by absolute path.
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty()) return canonicalA == canonicalB;
    return a.absoluteFilePath() == b.absoluteFilePath();
}

DocTemplate::DocTemplate(ResourceId id, DocumentFactory newDocument, FrameFactory newFrame,
                         ViewFactory newView)
    : id_(id),
      newDocument_(std::move(newDocument)),
      newFrame_(std::move(newFrame)),
      newView_(std::move(newView)) {}

DocTemplate::~DocTemplate() {
    CloseAllDocuments();
}

void DocTemplate::SetMenuIds(ResourceId menuId, ResourceId acceleratorId) {
    menuId_ = menuId;
    acceleratorId_ = acceleratorId;
}

void DocTemplate::LoadTemplate() {
    docStrings_ = LoadResourceString(id_).split(QLatin1Char('\n'));
    // The strings are read again on each call, but the shared menu is copied once and then kept.
    if (menuId_ == 0 || hasSharedMenu_) return;
    if (const std::vector<MenuItem>* menu = Resources::Instance().Menu(menuId_)) {
        sharedMenu_ = *menu;
        hasSharedMenu_ = true;
    }
}

bool DocTemplate::GetDocString(QString* text, DocString index) const {
    *text = docStrings_.value(static_cast<int>(index));
    return !text->isEmpty();
}

DocTemplate::Confidence DocTemplate::MatchDocType(const QString& path, Document** match) const {
    *match = nullptr;
    for (Document* document : documents_) {
        // Untitled documents have no path and must not match.
        if (!document->PathName().isEmpty() && IsSameFile(document->PathName(), path)) {
            *match = document;
            return Confidence::YesAlreadyOpen;
        }
    }
    QString extension;
    if (GetDocString(&extension, DocString::FilterExt)) {
        for (const QString& one : extension.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString suffix = one.trimmed();
            // "*.txt;.log" yields the suffixes ".txt" and ".log", compared without regard to case,
            // so "NOTES.TXT" matches.
            if (suffix.startsWith(QLatin1Char('*'))) suffix.remove(0, 1);
            if (path.endsWith(suffix, Qt::CaseInsensitive)) return Confidence::YesAttemptNative;
        }
    }
    return Confidence::MaybeAttemptForeign;
}

void DocTemplate::AddDocument(Document* document) {
    if (documents_.contains(document)) return;
    documents_.append(document);
    document->template_ = this;
}

void DocTemplate::RemoveDocument(Document* document) {
    documents_.removeOne(document);
    // The back pointer is cleared only if it still names this template, so a document since added
    // to another keeps its new one.
    if (document->template_ == this) document->template_ = nullptr;
}

// Takes the first document anew each time, because closing changes the list. The loop ends only if
// OnCloseDocument removes its document from documents_.
void DocTemplate::CloseAllDocuments() {
    while (!documents_.isEmpty()) documents_.first()->OnCloseDocument();
}

void DocTemplate::SetDefaultTitle(Document* document) {
    QString name;
    if (GetDocString(&name, DocString::DocName))
        name += QString::number(untitledCount_ + 1);
    else
        name = LoadResourceString(FrameworkIds::IDS_UNTITLED);
    document->SetTitle(name);
}

Document* DocTemplate::OpenDocumentFile(const QString& path, bool makeVisible, OpenRead read) {
    Document* document = newDocument_ ? newDocument_() : nullptr;
    if (!document) return nullptr;
    // From here on the template lists the document, so each failure below ends it through
    // OnCloseDocument rather than a plain delete.
    AddDocument(document);
    MdiChildFrame* frame = CreateNewFrame(document);
    if (!frame) {
        document->OnCloseDocument();
        return nullptr;
    }
    if (path.isEmpty()) {
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            document->OnCloseDocument();
            return nullptr;
        }
        ++untitledCount_;
    } else {
        const bool opened =
            read == OpenRead::kInBackground ? document->BeginOpenDocument(path) : document->OnOpenDocument(path);
        // The path name is set only past this check, so a document whose opening was refused never
        // takes the path.
        if (!opened) {
            document->OnCloseDocument();
            return nullptr;
        }
        document->SetPathName(path);
    }
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

MdiChildFrame* DocTemplate::CreateNewFrame(Document* document) {
    MdiFrameWindow* main = MainMdiFrame();
    MdiChildFrame* frame = newFrame_ ? newFrame_() : nullptr;
    if (!main || !frame) {
        delete frame;
        return nullptr;
    }
    frame->template_ = this;
    MdiChildFrame::CreateStruct create;
    frame->PreCreateWindow(create);
    CreateContext context{document, newView_};
    // The frame is not in the area yet, so this function still owns it and deletes it on failure.
    // Once addSubWindow has taken it, the area is its parent.
    if (!frame->OnCreateClient(context)) {
        delete frame;
        return nullptr;
    }
    main->MdiArea()->addSubWindow(frame);
    frame->resize(InitialFrameSize(create, frame, main->MdiArea()));
    // Records whether the area chose the place; a position asked for in PreCreateWindow is applied
    // after the resize.
    frame->placedByArea_ = !create.hasPosition;
    if (create.hasPosition) frame->move(create.position);
    return frame;
}

void DocTemplate::InitialUpdateFrame(MdiChildFrame* frame, Document* document, bool makeVisible) {
    // Only the views inside this frame get their initial update, and they get it before the frame
    // is shown.
    for (View* view : document->Views())
        if (view->ParentFrame() == frame) view->OnInitialUpdate();
    frame->UpdateTitle();
    // A frame opened invisibly has its views and title ready but is neither shown nor activated,
    // and takes no focus.
    if (!makeVisible) return;
    frame->show();
    frame->KeepInsideArea();
    MainMdiFrame()->MDIActivate(frame);
    if (View* view = frame->GetActiveView()) view->setFocus();
}
