/*
 * Ties documents, commands and idle work together for the running program. Opening a path asks the
 * registered templates in turn and leaves the work to the best match; saving and closing also go
 * through the templates. The constructor wires the recent-file and exit commands, and idle steps
 * hang on the event dispatcher once StartIdleProcessing has been called. The main frame must be
 * set for command states to be refreshed and for open documents to be brought forward.
 */
#include "platform/Application.h"

#include "platform/DialogFontFollower.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/FocusReturn.h"
#include "platform/MdiChildFrame.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "platform/resources/FrameworkIds.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

using namespace FrameworkIds;

namespace {

Application* instance = nullptr;

}  // namespace

Application::Application() {
    instance = this;
    // Event filters need the Qt application object, so it has to exist before this one is
    // constructed; otherwise neither helper is made.
    if (qApp != nullptr) {
        focusReturn_ = std::make_unique<FocusReturn>();
        qApp->installEventFilter(focusReturn_.get());
        dialogFontFollower_ = std::make_unique<DialogFontFollower>();
        qApp->installEventFilter(dialogFontFollower_.get());
    }
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](CommandId id) {
        int index = int(id - ID_FILE_MRU_FILE1);
        // The command's offset in the range is the list index, so the third recent-file command
        // gives index 2. An entry whose file yields no document is dropped from the list.
        if (index < recentFiles_.Files().size() &&
            !OpenDocumentFile(recentFiles_.Files()[index], OpenRead::kInBackground))
            recentFiles_.Remove(index);
    });
    OnUpdateRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](CommandUI& ui) {
        int index = int(ui.Id() - ID_FILE_MRU_FILE1);
        ui.Enable(index < recentFiles_.Files().size());
        ui.Show(index < recentFiles_.Files().size());
        if (index < recentFiles_.Files().size()) ui.SetText(recentFiles_.MenuText(index));
    });
    OnCommand(ID_APP_EXIT, [this] {
        if (MainFrame()) MainFrame()->close();
    });
}

Application::~Application() {
    // Documents are closed through their templates, so this must come before the templates are
    // deleted. Instance() still answers this object meanwhile.
    CloseAllDocuments();
    qDeleteAll(templates_);
    if (instance == this) instance = nullptr;
}

Application* Application::Instance() {
    return instance;
}

int Application::ExitInstance() {
    return 0;
}

bool Application::OnIdle(int count) {
    if (count == 0 && mainFrame_) mainFrame_->Commands().UpdateAll();
    return false;
}

Document* Application::OpenDocumentFile(const QString& path, OpenRead read) {
    DocTemplate* best = nullptr;
    auto bestConfidence = DocTemplate::Confidence::NoAttempt;
    for (DocTemplate* docTemplate : templates_) {
        Document* open = nullptr;
        auto confidence = docTemplate->MatchDocType(path, &open);
        // An open document ends the search at once, even if an earlier template could have taken
        // the path; the read mode then plays no part.
        if (confidence == DocTemplate::Confidence::YesAlreadyOpen) {
            if (MdiChildFrame* frame = open->FirstFrame(); frame && mainFrame_)
                mainFrame_->MDIActivate(frame);
            return open;
        }
        // The comparison is strict, so on a tie the template registered first wins, and one that
        // answers NoAttempt is never chosen.
        if (confidence > bestConfidence) {
            bestConfidence = confidence;
            best = docTemplate;
        }
    }
    if (!best) {
        NoticeFor(MainWindow(), IDP_NO_TEMPLATE, MB_ICONSTOP, {path});
        return nullptr;
    }
    return best->OpenDocumentFile(path, true, read);
}

void Application::AddToRecentFileList(const QString& path) {
    recentFiles_.Add(path);
}

void Application::AddDocTemplate(DocTemplate* docTemplate) {
    // A second registration is ignored, since a template listed twice would be deleted twice by
    // the destructor.
    if (docTemplate && !templates_.contains(docTemplate)) templates_.append(docTemplate);
}

bool Application::SaveModifiedDocuments(const QList<Document*>& documents) {
    const QList<QPointer<Document>> open(documents.begin(), documents.end());
    // The pointers turn null when their documents are destroyed, which makes it possible to skip
    // those closed during an earlier question. The first refusal stops the loop.
    for (const QPointer<Document>& document : open)
        if (document != nullptr && !document->SaveModified()) return false;
    return true;
}

bool Application::SaveAllModified() {
    QList<Document*> documents;
    for (DocTemplate* docTemplate : templates_) documents += docTemplate->Documents();
    return SaveModifiedDocuments(documents);
}

void Application::CloseAllDocuments() {
    for (DocTemplate* docTemplate : templates_) docTemplate->CloseAllDocuments();
}

MdiFrameWindow* Application::MainFrame() const {
    return mainFrame_;
}

void Application::SetMainFrame(MdiFrameWindow* frame) {
    mainFrame_ = frame;
    SetMainWindow(frame);
}

void Application::LoadStdProfileSettings(const QString& registryKey, int recentFileCount) {
    // Load takes no arguments, so the key and size must be set before it.
    recentFiles_.SetStorage(registryKey, recentFileCount);
    recentFiles_.Load();
}

void Application::StartIdleProcessing() {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    // A second call does nothing. The QObject made below is the connection's context: destroying
    // it disconnects the lambda that holds this.
    if (!dispatcher || idleConnection_) return;
    idleConnection_ = std::make_unique<QObject>();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, idleConnection_.get(),
                     [this] { RunIdleSteps(); });
}

// Runs while the event loop is about to wait: a step that wants more idle time gets another one shortly,
// without keeping the loop busy.
void Application::RunIdleSteps() {
    // A step that runs a nested event loop can bring the dispatcher back here, and the flag keeps
    // that from starting a step inside a step.
    if (inIdle_) return;
    inIdle_ = true;
    bool more = OnIdle(idleCount_);
    // If OnIdle returns true, true and false, it sees counts 0, 1 and 2, and the next wait starts
    // again at 0.
    idleCount_ = more ? idleCount_ + 1 : 0;
    inIdle_ = false;
    // The empty timer only wakes the loop after 10 ms; when the loop is about to wait again, the
    // next step runs.
    if (more) QTimer::singleShot(10, idleConnection_.get(), [] {});
}

bool Application::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    return DispatchOwnCommand(id, pass, ui);
}
