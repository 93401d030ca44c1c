// The Properties bar pages of the project's items, and the application files loaded so that their
// properties can be edited while no window shows them.

#include "model/ApplicationFileFormat.h"
#include "model/DataFile.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/WatchedReadFile.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "projects/ProjectView.h"
#include "projects/resources/ProjectIds.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/services/MainWindowServices.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <ctime>
#include <memory>
#include <utility>

using namespace ProjectIds;
using namespace model_status;

namespace {

// The modification time in the user's date and time format; empty when the file's status cannot be read.
QString LastModifiedText(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return QString();
    const time_t time = time_t(info.lastModified().toSecsSinceEpoch());
    struct tm local {};
    char text[128] = {};
    if (!localtime_r(&time, &local) || strftime(text, sizeof text, "%x %X", &local) == 0) return QString();
    return QString::fromLocal8Bit(text);
}

bool IsEditableFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.permission(QFileDevice::WriteOwner) && info.isWritable();
}

CText Text(const QByteArray& bytes) {
    return CText(bytes.constData());
}

}  // namespace

void CProjectView::FillPropertyPages(QList<CPropertyDlgPage*>& pages) {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.size() > 1) return;
    QTreeWidgetItem* treeItem = selected.isEmpty() ? nullptr : selected.first();
    if (CProjectItem* item = ItemOf(treeItem)) {
        if (GetFileKind(item->name) != ProjectKind::ApplicationFile) {
            otherFilePage_->fileName = item->name;
            const QFileInfo info(item->path);
            otherFilePage_->fileSize =
                info.exists() ? LoadResourceString(IDS_FILE_SIZE).arg(info.size()) : QString();
            otherFilePage_->lastModified = LastModifiedText(item->path);
            otherFilePage_->fileLocation = item->path;
            otherFilePage_->openWith = ProgramForPage(item->path);
            pages << otherFilePage_.get();
            return;
        }
        TQueryDocument* document = GetItemDocument(item);
        if (!document) {
            // The pages come once the file is read.
            StartLoadingItemDocument(item);
            return;
        }
        filePage1_->SetLastModified(LastModifiedText(item->path));
        for (CPropertyFilePageBase* page : std::initializer_list<CPropertyFilePageBase*>{
                 filePage1_.get(), filePage2_.get(), filePage3_.get()}) {
            page->SetFileName(item->name);
            page->SetEditable(IsEditableFile(item->path));
            page->SetPath(item->path);
            page->SetDocument(document);
            page->SetWindow(item->actionsWindow);
            page->LoadFromObject();
            pages << page;
        }
        return;
    }
    if (IsFolder(treeItem)) {
        folderPage_->folderName = treeItem->text(0);
        folderPage_->numberOfItems = QString::number(treeItem->childCount());
        pages << folderPage_.get();
        return;
    }
    rootPage_->projectName = projectTitle_;
    rootPage_->numberOfItems = QString::number(Root() ? Root()->childCount() : 0);
    rootPage_->lastModified = LastModifiedText(projectPath_);
    pages << rootPage_.get();
}

// The desktop may take a while to name the program: the page shows it once it has, while the page still
// shows the file asked about.
QString CProjectView::ProgramForPage(const QString& path) {
    if (pageProgram_.path != path) {
        pageProgram_ = {path, QString(), false};
        AskAssociatedProgram(path, [this, path](const QString& program) {
            if (pageProgram_.path != path) return;
            pageProgram_.program = program;
            pageProgram_.known = true;
            if (otherFilePage_->fileLocation != path) return;
            otherFilePage_->openWith = program;
            if (otherFilePage_->IsCreated()) otherFilePage_->UpdateData(false);
        });
    }
    return pageProgram_.known ? pageProgram_.program : QString();
}

QString CProjectView::PropertiesCaption(QTreeWidgetItem* item) const {
    if (CProjectItem* file = ItemOf(item)) {
        switch (GetFileKind(file->name)) {
            case ProjectKind::ApplicationFile:
                return LoadResourceString(AppIds::IDS_APPLICATION_FILE_PROPERTIES);
            case ProjectKind::TextFile:
            case ProjectKind::HtmlFile:
                return LoadResourceString(AppIds::IDS_HTML_OR_TEXT_FILE_PROPERTIES);
            default:
                return LoadResourceString(AppIds::IDS_FILE_PROPERTIES);
        }
    }
    return LoadResourceString(IsFolder(item) ? AppIds::IDS_PROJECT_FOLDER_PROPERTIES
                                             : AppIds::IDS_PROJECT_ROOT_PROPERTIES);
}

void CProjectView::ShowPropertyPages() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (!frame) return;
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.size() > 1 || frame->IsPropertiesBarVisible()) {
        frame->TogglePropertiesBar();
        return;
    }
    QList<CPropertyDlgPage*> pages;
    FillPropertyPages(pages);
    if (pages.isEmpty())
        frame->TogglePropertiesBar();
    else
        frame->ShowPropertiesPages(pages, PropertiesCaption(selected.value(0)));
}

void CProjectView::RefreshPropertyPages() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (!frame || !frame->IsPropertiesBarVisible()) return;
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    QList<CPropertyDlgPage*> pages;
    if (selected.size() == 1) FillPropertyPages(pages);
    if (pages.isEmpty())
        frame->ClearPropertiesPages();
    else
        frame->SetPropertiesPages(pages, PropertiesCaption(selected.first()));
}

void CProjectView::ClearBarOfPages() {
    for (CPropertyDlgPage* page :
         std::initializer_list<CPropertyDlgPage*>{filePage1_.get(), filePage2_.get(), filePage3_.get(),
                                                  otherFilePage_.get(), folderPage_.get(), rootPage_.get()})
        if (page) TakePageOutOfSheet(page);
}

TQueryDocument* CProjectView::GetItemDocument(CProjectItem* item) const {
    if (item->document) return item->document.get();
    return item->windowDocument ? item->windowDocument->GetQueryDocument() : nullptr;
}

// What a read of an application file for its pages gave, off the UI thread.
struct CProjectView::ItemRead {
    std::unique_ptr<TQueryDocument> document;
    QDateTime fileTime;
};

void CProjectView::StartLoadingItemDocument(CProjectItem* item) {
    if (item->path.isEmpty() || (itemLoad_.IsRunning() && loadingPath_ == item->path)) return;
    itemLoad_.Abandon();
    loadingPath_ = item->path;
    auto read = std::make_shared<ItemRead>();
    itemLoad_.Start(
        [read, path = item->path](CStopFlag& stop) {
            read->fileTime = QFileInfo(path).lastModified();
            read->document = ReadItemDocument(PathText(path), stop);
        },
        [this, read] { FinishLoadingItemDocument(*read); });
}

std::unique_ptr<TQueryDocument> CProjectView::ReadItemDocument(const CText& path, const CStopFlag& stop) {
    TDataFile file;
    if (file.Open(path, TDataFile::kRead) != kOk) return nullptr;
    auto document = std::make_unique<TQueryDocument>();
    const int16_t status =
        ReadApplicationFileWatched(file, *document, [&stop](uint32_t, uint32_t) { return !stop.IsSet(); });
    // Only a file read whole in the current format is kept: writing anything else back would lose data.
    if (stop.IsSet() || (status != kOk && status != kCorruptStructure) ||
        document->GetReadFault() != ReadFault::kNone ||
        document->GetVersionNumber() == kPreviousVersionFormat)
        return nullptr;
    return document;
}

// The read applies to the item it was asked for, while it is in the project and nothing else holds its
// file.
void CProjectView::FinishLoadingItemDocument(ItemRead& read) {
    CProjectItem* item = FindItemByFilePath(std::exchange(loadingPath_, QString()));
    if (!item || !read.document || GetItemDocument(item)) return;
    item->loadedProperties = ProjectDocumentProperties::Of(*read.document);
    item->loadedFileTime = read.fileTime;
    item->document = std::move(read.document);
    RefreshPropertyPages();
}

// What the write of an item's application file holds: the document with the tree.
struct CProjectView::ItemWrite {
    std::unique_ptr<TQueryDocument> document;
};

// Only edits reach the file, and only while no other program changed it since it was loaded: the
// file on disk wins then. The file is written off the UI thread from the document's tree, taken for the
// write: the pages go on editing the document's properties meanwhile, and the document takes its tree
// back once the write is through.
bool CProjectView::SaveItemDocument(CProjectItem* item) {
    if (!item || !item->document || item->path.isEmpty()) return true;
    // A write under way may hold the tree: the edits are written once it is back.
    if (IsWriting()) {
        AfterWrites([view = QPointer<CProjectView>(this), path = item->path] {
            if (view == nullptr) return;
            if (CProjectItem* again = view->FindItemByFilePath(path)) view->SaveItemDocument(again);
        });
        return true;
    }
    if (ProjectDocumentProperties::Of(*item->document) == item->loadedProperties) return true;
    if (QFileInfo(item->path).lastModified() != item->loadedFileTime) {
        ClearBarOfPages();
        item->document.reset();
        NoticeFor(this, IDS_PROPERTIES_NOT_WRITTEN, MB_ICONWARNING, {item->path});
        return false;
    }
    auto taken = std::make_shared<ItemWrite>();
    taken->document = item->document->TakeForWriting();
    const ProjectDocumentProperties written = ProjectDocumentProperties::Of(*taken->document);
    const TQueryDocument* shown = item->document.get();
    FileWrites().Start(
        [taken, file = PathText(item->path)] {
            TDataFile data;
            if (data.Open(file, TDataFile::kWrite) != kOk) return false;
            if (taken->document->WriteApplicationFile(&data, false) != kOk) {
                data.Discard();
                return false;
            }
            return data.Close() == kOk;
        },
        [view = QPointer<CProjectView>(this), path = item->path, taken, shown, written](bool succeeded) {
            CProjectItem* item = view != nullptr ? view->FindItemByFilePath(path) : nullptr;
            if (item != nullptr && item->document.get() == shown) {
                view->TakeBackTree(*item, std::move(taken->document));
                if (succeeded) {
                    item->loadedProperties = written;
                    item->loadedFileTime = QFileInfo(path).lastModified();
                }
            }
            // Told last: the pane may close while the notice is open.
            if (!succeeded) NoticeFor(view, IDS_PROPERTIES_WRITE_FAILED, MB_ICONSTOP, {path});
        });
    return true;
}

// The document written becomes the item's, with the properties the pages changed meanwhile.
void CProjectView::TakeBackTree(CProjectItem& item, std::unique_ptr<TQueryDocument> written) {
    const ProjectDocumentProperties shown = ProjectDocumentProperties::Of(*item.document);
    const ProjectDocumentProperties taken = ProjectDocumentProperties::Of(*written);
    if (taken.debug != shown.debug) written->SetDebugEnabled(shown.debug);
    const auto copy = [&](const QByteArray ProjectDocumentProperties::*field,
                          void (TQueryDocument::*set)(const CText&)) {
        if (shown.*field != taken.*field) ((*written).*set)(Text(shown.*field));
    };
    copy(&ProjectDocumentProperties::author, &TQueryDocument::SetAuthor);
    copy(&ProjectDocumentProperties::title, &TQueryDocument::SetTitle);
    copy(&ProjectDocumentProperties::version, &TQueryDocument::SetVersion);
    copy(&ProjectDocumentProperties::comment, &TQueryDocument::SetComment);
    copy(&ProjectDocumentProperties::astSignature, &TQueryDocument::SetAstSignature);
    item.document = std::move(written);
    PointPagesAt(item, item.document.get());
}

void CProjectView::PointPagesAt(const CProjectItem& item, TQueryDocument* document) {
    for (CPropertyFilePageBase* page : std::initializer_list<CPropertyFilePageBase*>{
             filePage1_.get(), filePage2_.get(), filePage3_.get()}) {
        if (page->GetPath() != item.path) continue;
        page->SetDocument(document);
        page->SetWindow(item.actionsWindow);
    }
}

void CProjectView::WriteBackSelectedDocument() {
    // The document's tree may be with a write under way.
    if (IsWriting()) {
        AfterWrites([view = QPointer<CProjectView>(this)] {
            if (view != nullptr) view->WriteBackSelectedDocument();
        });
        return;
    }
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    CProjectItem* item = selected.isEmpty() ? nullptr : ItemOf(selected.first());
    if (!item || !item->document) return;
    SaveItemDocument(item);
    ClearBarOfPages();
    item->document.reset();
    RefreshPropertyPages();
}

// Only what the pages changed goes over: the window's file may be newer than the copy.
void CProjectView::TransferDocumentProperties(CProjectItem* item) {
    TQueryDocument* target = item->windowDocument ? item->windowDocument->GetQueryDocument() : nullptr;
    if (!item->document || !target) return;
    const ProjectDocumentProperties edited = ProjectDocumentProperties::Of(*item->document);
    const ProjectDocumentProperties loaded = item->loadedProperties;
    const ProjectDocumentProperties current = ProjectDocumentProperties::Of(*target);
    bool copied = false;
    const auto copy = [&](const QByteArray ProjectDocumentProperties::*field,
                          void (TQueryDocument::*set)(const CText&)) {
        if (edited.*field == loaded.*field || edited.*field == current.*field) return;
        (target->*set)(Text(edited.*field));
        copied = true;
    };
    if (edited.debug != loaded.debug && edited.debug != current.debug) {
        item->windowDocument->SetDebug(edited.debug);
        copied = true;
    }
    copy(&ProjectDocumentProperties::author, &TQueryDocument::SetAuthor);
    copy(&ProjectDocumentProperties::title, &TQueryDocument::SetTitle);
    copy(&ProjectDocumentProperties::version, &TQueryDocument::SetVersion);
    copy(&ProjectDocumentProperties::comment, &TQueryDocument::SetComment);
    copy(&ProjectDocumentProperties::astSignature, &TQueryDocument::SetAstSignature);
    if (copied) item->windowDocument->SetModified(true);
    PointPagesAt(*item, target);
    item->document.reset();
}
