/*
 * Gives the shell its ways into the text editors without loading their library at startup.
 * InstallTextEditorModule registers factories, an HTML window service and a find service, and each
 * of them goes through LoadedModule when it is called. The first successful load is remembered and
 * serves every later call. When loading fails, the user gets a notice and the caller gets null, a
 * rejected dialog or no window.
 */
#include "editors/TextEditorModule.h"

#include "editors/resources/EditorIds.h"
#include "foundation/ProgramModule.h"
#include "platform/MessageBox.h"
#include "shell/DocTemplates.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/FindServices.h"

#include <QDialog>
#include <string>

namespace {

using ModuleEntry = ITextEditorModule* (*)(uint32_t version);

// The module once it is loaded. A module that cannot be loaded is reported each time it is asked for, and
// asked for again the next time: nothing was opened, nothing is lost.
ITextEditorModule* LoadedModule() {
    // Set only on success, so a failed load leaves it null and the next request tries again.
    static ITextEditorModule* loaded = nullptr;
    if (loaded != nullptr) return loaded;
    const ProgramModule editors{kTextEditorModuleFile, kTextEditorModuleVariable, kTextEditorModuleEntry};
    std::string failure;
    if (auto entry = reinterpret_cast<ModuleEntry>(LoadProgramModuleEntry(editors, failure))) {
        loaded = entry(kTextEditorModuleVersion);
        // The entry was found but refused the version, so the reason has to be written here.
        if (loaded == nullptr) failure = std::string(kTextEditorModuleFile) + ": not of this program's version";
    }
    if (loaded == nullptr)
        NoticeFor(nullptr, EditorIds::IDS_TEXT_EDITORS_NOT_LOADED, MB_ICONSTOP,
                  {QString::fromLocal8Bit(failure.c_str())});
    return loaded;
}

// Made is deduced from the method passed in, so one template serves documents, frames and views.
// Callers must expect null.
template <typename Made>
Made* MadeByModule(Made* (ITextEditorModule::*make)()) {
    ITextEditorModule* module = LoadedModule();
    return module != nullptr ? (module->*make)() : nullptr;
}

class ModuleHtmlWindows : public IActionWindowServices {
  public:
    void OpenHtmlWindow(int32_t pageId, CWinQueryDocument* document, IActionItem* item) override {
        if (ITextEditorModule* module = LoadedModule()) module->HtmlWindows().OpenHtmlWindow(pageId, document, item);
    }
};

class ModuleFindDialogs : public IFindDialogs {
  public:
    int RunFind(const FindScope& scope) override {
        ITextEditorModule* module = LoadedModule();
        // Without the module the caller sees the same result as for a cancelled dialog.
        return module != nullptr ? module->FindDialogs().RunFind(scope) : QDialog::Rejected;
    }
    int RunReplace(const FindScope& scope) override {
        ITextEditorModule* module = LoadedModule();
        return module != nullptr ? module->FindDialogs().RunReplace(scope) : QDialog::Rejected;
    }
};

// The shell keeps the addresses of these two objects, so they have static lifetime. They hold no
// state.
ModuleHtmlWindows htmlWindows;
ModuleFindDialogs findDialogs;

}  // namespace

void InstallTextEditorModule() {
    // Done first, so that the notice of a failed load has its text even though the module is
    // absent.
    RegisterEditorResources();
    SetTextEditorFactories([] { return MadeByModule(&ITextEditorModule::NewTextDocument); },
                           [] { return MadeByModule(&ITextEditorModule::NewTextFrame); },
                           [] { return MadeByModule(&ITextEditorModule::NewTextView); });
    SetHtmlWindowFactories([] { return MadeByModule(&ITextEditorModule::NewHtmlFrame); },
                           [] { return MadeByModule(&ITextEditorModule::NewHtmlView); });
    SetActionWindowServices(&htmlWindows);
    SetFindDialogs(&findDialogs);
}

void RemoveTextEditorModule() {
    // The services are taken back only while they are still the ones installed here; another's
    // registration stays. The factories below are cleared unconditionally.
    if (GetFindDialogs() == &findDialogs) SetFindDialogs(nullptr);
    if (GetActionWindowServices() == &htmlWindows) SetActionWindowServices(nullptr);
    SetHtmlWindowFactories({}, {});
    SetTextEditorFactories({}, {}, {});
}
