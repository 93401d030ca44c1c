#pragma once

// The view of a text file: a coloured editor over the document's text. Every change asks CanEdit first;
// the title carries " *" while the text differs from the saved one.

#include "editors/SnippetTargetView.h"
#include "editors/SyntaxColorEdit.h"
#include "platform/View.h"
#include "shell/services/HelpServices.h"

#include <QString>

class CActionsReadingPage;
class CTextEditDocument;
class CTextEditWindow;
class QsciPrinter;

class CTextEditView : public View, public CSyntaxColorEdit, public IHelpTopic, public ISnippetTargetView {
  public:
    CTextEditView();
    ~CTextEditView() override;

    CTextEditDocument* GetTextDocument() const;
    CTextEditWindow& Editor() const { return *editor_; }

    void OnInitialUpdate() override;
    void OnUpdate(View* sender, intptr_t hint) override;

    // Whether the document may change now: allowed edits mark it modified and make a read-only text
    // writable; a refusal beeps.
    bool CanEdit();
    void UpdateModifiedTitle();
    // A view without its document takes no snippets.
    bool AcceptsSnippets() const override { return GetDocument() != nullptr; }
    bool InsertSnippetText(const QString& text) override;
    ITextBoundObject* GetBoundObject() const override;
    void SetBoundObject(ITextBoundObject* object) override;
    void InsertMetaTag();
    void OnFind();
    void OnReplace();
    // Prints the whole text; false when the printer could not be started.
    bool PrintText(QsciPrinter& printer);
    // Print asks for the printer first, Print Direct uses the default one; a failure is reported.
    void OnPrint(bool withDialog);
    // The pages as they will print, in the preview window.
    void OnPrintPreview();
    // While the document reads its file; null otherwise.
    CActionsReadingPage* ReadingPage() const { return readingPage_; }
    // The meta tag's page when the caret is in a meta tag; else empty, the text editor's page.
    QString HelpTopic() const override;

  private:
    class EditWindow;
    // While the document reads its file: how far it has come and Stop, in the editor's place.
    void ShowReading(CTextEditDocument& document);
    void ShowReadText(CTextEditDocument& document);
    void RegisterCommands();
    void OnTextChanged();

    CTextEditWindow* editor_;
    CActionsReadingPage* readingPage_ = nullptr;
};
