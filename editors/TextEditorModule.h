#pragma once
// The text and HTML windows, the Find and Replace dialogs and the text-editing component they stand on live
// in a module of their own, loaded when the first of them is used: a start loads none of it. The module
// calls the program's framework (the program exports it); the program reaches the module only through this
// interface, and the Snippets pane through SnippetTargetView.h.

#include <cstdint>

class Document;
class IActionWindowServices;
class IFindDialogs;
class MdiChildFrame;
class View;

// Raised whenever this interface changes, so that a module of another build is refused rather than called.
inline constexpr uint32_t kTextEditorModuleVersion = 1;
// The module's entry point: extern "C" ITextEditorModule* VessaTextEditorModule(uint32_t version), null when
// the module does not implement that version. It hands the component's editor to the focused-control
// commands before it returns.
inline constexpr char kTextEditorModuleEntry[] = "VessaTextEditorModule";
inline constexpr char kTextEditorModuleFile[] = "libvessa_texteditors.so";
// Names another copy of the module (the tests name a missing one).
inline constexpr char kTextEditorModuleVariable[] = "VESSA_TEXT_EDITOR_MODULE";

class ITextEditorModule {
  public:
    // The text editor's document, frame and view.
    virtual Document* NewTextDocument() = 0;
    virtual MdiChildFrame* NewTextFrame() = 0;
    virtual View* NewTextView() = 0;
    // The HTML window's frame and view.
    virtual MdiChildFrame* NewHtmlFrame() = 0;
    virtual View* NewHtmlView() = 0;
    virtual IActionWindowServices& HtmlWindows() = 0;
    virtual IFindDialogs& FindDialogs() = 0;

  protected:
    ~ITextEditorModule() = default;
};

// Hands the shell the text editor's and the HTML window's factories, opening an HTML window and the Find
// and Replace dialogs, each loading the module when first used. Called by the program before the templates
// are registered; RemoveTextEditorModule takes them back.
void InstallTextEditorModule();
void RemoveTextEditorModule();
