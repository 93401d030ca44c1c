/*
 * Hands the editors' document, frame and view classes to the shell as factories and opens an
 * action's HTML window when the shell asks for one. OpenHtmlWindow reuses an open window where it
 * can; otherwise it has the template create document and frame, then binds the action to the
 * frame. RemoveEditorWindows undoes the registrations, apart from the resources, in reverse order.
 */
#include "editors/EditorWindows.h"

#include "actions/ActionItem.h"
#include "editors/EditorChildFrames.h"
#include "editors/HTMLView.h"
#include "editors/TextComponentEditor.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/resources/EditorIds.h"
#include "platform/DocTemplate.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/services/ApplicationServices.h"

namespace {

CHtmlWindowServices& Services() {
    static CHtmlWindowServices services;
    return services;
}

}  // namespace

void CHtmlWindowServices::OpenHtmlWindow(int32_t pageId, CWinQueryDocument* document, IActionItem* item) {
    auto* actionItem = dynamic_cast<CActionItem*>(item);
    IApplicationServices* application = GetApplicationServices();
    // True from RefreshHtmlWindow means that an open window has taken the page, so no second one
    // is made.
    if (actionItem == nullptr || application == nullptr || actionItem->RefreshHtmlWindow(pageId)) return;
    if (HtmlPagesOfType(actionItem->GetType(), pageId).empty()) return;
    DocTemplate* htmlTemplate = application->HtmlWindowTemplate();
    if (htmlTemplate == nullptr || !htmlTemplate->CanCreateDocuments()) return;
    // The frame takes its place from the current item of the current document.
    if (document != nullptr) {
        document->SetCurrentItem(item);
        application->SetCurrentDocument(document);
    }
    Document* own = htmlTemplate->OpenDocumentFile(QString());
    auto* frame = own != nullptr ? dynamic_cast<CMDIChildHTMLWnd*>(own->FirstFrame()) : nullptr;
    if (frame == nullptr) return;
    // CMDIChildHTMLWnd::closeEvent takes this link back when the window closes.
    actionItem->SetHtmlWindow(frame);
    frame->SetAction(pageId, document, actionItem);
}

void InstallEditorWindows() {
    RegisterEditorResources();
    SetTextEditorFactories([] { return new CTextEditDocument; }, [] { return new CMDIChildTextEditWnd; },
                           [] { return new CTextEditView; });
    SetHtmlWindowFactories([] { return new CMDIChildHTMLWnd; }, [] { return new CHTMLView; });
    SetActionWindowServices(&Services());
    FocusedControl::SetComponentEditor(&TextComponentEditor());
}

void RemoveEditorWindows() {
    FocusedControl::SetComponentEditor(nullptr);
    // Services that someone else has set since then stay in place.
    if (GetActionWindowServices() == &Services()) SetActionWindowServices(nullptr);
    SetHtmlWindowFactories({}, {});
    SetTextEditorFactories({}, {}, {});
}
