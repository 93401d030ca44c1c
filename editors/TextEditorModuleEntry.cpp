// The entry point of the editors' module: the windows, the dialogs and the component's editor as the
// program's interface gives them.

#include "editors/EditorChildFrames.h"
#include "editors/EditorWindows.h"
#include "editors/FindDialogs.h"
#include "editors/HTMLView.h"
#include "editors/TextComponentEditor.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditorModule.h"

namespace {

// Each New method makes a fresh object and keeps no pointer to it. The two services are members,
// so the references handed out stay valid as long as the module object.
class TextEditorModule : public ITextEditorModule {
  public:
    Document* NewTextDocument() override { return new CTextEditDocument; }
    MdiChildFrame* NewTextFrame() override { return new CMDIChildTextEditWnd; }
    View* NewTextView() override { return new CTextEditView; }
    MdiChildFrame* NewHtmlFrame() override { return new CMDIChildHTMLWnd; }
    View* NewHtmlView() override { return new CHTMLView; }
    IActionWindowServices& HtmlWindows() override { return htmlWindows_; }
    IFindDialogs& FindDialogs() override { return findDialogs_; }

  private:
    CHtmlWindowServices htmlWindows_;
    CFindDialogs findDialogs_;
};

}  // namespace

// C linkage keeps the name unmangled, so that it can be found by the text in
// kTextEditorModuleEntry.
extern "C" __attribute__((visibility("default"))) ITextEditorModule* VessaTextEditorModule(uint32_t version) {
    // Checked before anything is built or registered, so a refused call changes nothing.
    if (version != kTextEditorModuleVersion) return nullptr;
    // Built at the first accepted call; later calls return the same object.
    static TextEditorModule module;
    FocusedControl::SetComponentEditor(&TextComponentEditor());
    return &module;
}
