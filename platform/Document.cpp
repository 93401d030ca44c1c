/*
 * Links a document to its views, template and file, and carries it from opening through saving to
 * its own deletion. Commands bound in the constructor lead to saving, which funnels through
 * DoSave, or to closing, which ends in OnCloseDocument and delete this. A view's document_ and the
 * views_ list are two ends of one link and are changed together. Questions and dialogs can outlast
 * the document, so code that runs after one must learn that it still exists before touching a
 * member.
 */
#include "platform/Document.h"

#include "platform/Application.h"
#include "platform/DocTemplate.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/View.h"
#include "platform/resources/FrameworkIds.h"

#include <QFileInfo>
#include <QPointer>

using namespace FrameworkIds;

Document::Document() {
    OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    OnCommand(ID_FILE_SAVE_AS, [this] { DoSave(QString()); });
    OnCommand(ID_FILE_CLOSE, [this] { CloseAfterWrites(); });
}

// Views are not owned here, so their back pointers are cleared to keep them from reaching a freed
// document.
Document::~Document() {
    for (View* view : views_) view->document_ = nullptr;
    if (template_) template_->RemoveDocument(this);
}

void Document::SetPathName(const QString& path, bool addToRecentFiles) {
    // Made absolute so that a later change of the current folder cannot redirect a save: "a.txt"
    // in /tmp becomes "/tmp/a.txt", titled "a.txt".
    pathName_ = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(pathName_).fileName());
    if (addToRecentFiles && Application::Instance()) Application::Instance()->AddToRecentFileList(pathName_);
}

void Document::SetTitle(const QString& title) {
    title_ = title;
    UpdateFrameTitles();
}

void Document::SetModifiedFlag(bool modified) {
    modified_ = modified;
    // Clearing the flag leaves the count alone: marking true, false, true gives 2.
    if (modified) ++modifications_;
}

// A write under way is waited for before the question, which then knows whether it succeeded; a save the
// question starts is waited for before the window closes, and a failed one keeps it open.
void Document::CloseAfterWrites() {
    const QPointer<Document> open(this);
    if (IsWriting()) {
        AfterWrites([open] {
            // Starts over from the top, since the finished write may have changed both the
            // modified flag and the writing state.
            if (open != nullptr) open->CloseAfterWrites();
        });
        return;
    }
    // The pointer is tested before IsWriting, because the question may have ended with the
    // document deleted.
    if (!SaveModified() || open == nullptr) return;
    if (!IsWriting()) {
        OnCloseDocument();
        return;
    }
    AfterWrites([open] {
        // A cleared flag lets the second pass skip the question and close; a flag still set ends
        // the attempt here.
        if (open != nullptr && !open->IsModified()) open->CloseAfterWrites();
    });
}

void Document::AddView(View* view) {
    if (view->document_ == this) return;
    // Must precede the assignment below, because RemoveView resets document_ to null.
    if (view->document_) view->document_->RemoveView(view);
    views_.append(view);
    view->document_ = this;
    UpdateFrameTitles();
}

void Document::RemoveView(View* view) {
    // A view that is not in this list keeps its link, which may belong to another document.
    if (views_.removeOne(view)) view->document_ = nullptr;
    UpdateFrameTitles();
}

void Document::UpdateAllViews(View* sender, intptr_t hint) {
    // This walks the live list, so OnUpdate must not add or remove views of this document.
    for (View* view : views_)
        if (view != sender) view->OnUpdate(sender, hint);
}

MdiChildFrame* Document::FirstFrame() const {
    return views_.isEmpty() ? nullptr : views_.first()->ParentFrame();
}

void Document::UpdateFrameTitles() {
    QList<MdiChildFrame*> frames;
    for (View* view : views_)
        if (MdiChildFrame* frame = view->ParentFrame(); frame && !frames.contains(frame)) frames << frame;
    for (MdiChildFrame* frame : frames) frame->UpdateTitle();
}

bool Document::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString&) {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const QString&) {
    SetModifiedFlag(false);
    return true;
}

void Document::OnCloseDocument() {
    // Collected before the views are unlinked, with a frame that holds several views entered once.
    QList<MdiChildFrame*> frames;
    for (View* view : views_)
        if (MdiChildFrame* frame = view->ParentFrame(); frame && !frames.contains(frame)) frames << frame;
    for (View* view : views_) view->document_ = nullptr;
    views_.clear();
    for (MdiChildFrame* frame : frames) {
        // Deleted once control returns to the event loop: the frame may be in the middle of its own closing.
        frame->hide();
        frame->deleteLater();
    }
    DeleteContents();
    // Requires a document made with new; the destructor then takes it off the template's list.
    delete this;
}

bool Document::SaveModified() {
    if (!IsModified()) return true;
    return AskToSave(pathName_.isEmpty() ? title_ : QFileInfo(pathName_).fileName());
}

bool Document::AskToSave(const QString& name) {
    const std::optional<int> answer = AskFor(FirstFrame(), IDP_ASK_TO_SAVE, MB_YESNOCANCEL | MB_ICONWARNING, {name});
    // A window closed meanwhile took the document along: nothing of it is left to save or to close.
    if (!answer || answer == IDCANCEL) return false;
    // No lets the caller go on with the flag still set; Yes counts only if the save succeeds, so
    // cancelling the Save As dialog also stops a close.
    return answer == IDNO || DoFileSave();
}

bool Document::CanCloseFrame(MdiChildFrame* frame) {
    for (View* view : views_)
        if (view->ParentFrame() != frame) return true;
    return SaveModified();
}

bool IsReadOnlyFile(const QString& path) {
    const QFileInfo file(path);
    // The second test catches a file whose owner may write it but the current user may not, such
    // as mode 0644 under another account.
    return file.exists() && ((file.permissions() & QFileDevice::WriteOwner) == 0 || !file.isWritable());
}

bool Document::DoFileSave() {
    const bool needsName = pathName_.isEmpty() || IsReadOnlyFile(pathName_);
    return DoSave(needsName ? QString() : pathName_);
}

bool Document::DoSave(const QString& path, bool replace) {
    QString target = path;
    if (target.isEmpty()) {
        FileDialogRequest request;
        request.open = false;
        request.title = LoadResourceString(IDS_SAVE_AS_TITLE);
        request.fileName = pathName_.isEmpty() ? title_ : pathName_;
        QString filterName, filterExt;
        if (template_ && template_->GetDocString(&filterName, DocTemplate::DocString::FilterName) &&
            template_->GetDocString(&filterExt, DocTemplate::DocString::FilterExt) && !filterExt.isEmpty()) {
            // The extension carries its dot: ".txt" gives the pattern "*.txt" and the suffix
            // "txt".
            request.filters << MakeFileFilter(filterName, QLatin1Char('*') + filterExt);
            request.defaultSuffix = filterExt.mid(1);
            if (pathName_.isEmpty() && !request.fileName.contains(QLatin1Char('.')))
                request.fileName += filterExt;
        }
        request.filters << MakeFileFilter(LoadResourceString(IDS_ALL_FILES_FILTER), QStringLiteral("*"));
        FileDialogResult result = RunFileDialog(request, FirstFrame());
        // A result whose owner has gone is never accepted, so this returns before any member is
        // used.
        if (!result.accepted || result.paths.isEmpty()) return false;
        target = result.paths.first();
    }
    if (!OnSaveDocument(target)) return false;
    // Comes after the write, so a failed save keeps the old path and title.
    if (replace) SetPathName(target);
    return true;
}

bool Document::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    return DispatchOwnCommand(id, pass, ui) || (template_ && template_->OnCmdMsg(id, pass, ui));
}
