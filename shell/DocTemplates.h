#pragma once

// The document templates of the program: the application-file template and the twelve text templates
// that the application registers (File Open and File New see them), the eighteen action-window templates
// it keeps in its own array, and the HTML-window and SQL Query templates it keeps apart.

#include "platform/DocTemplate.h"

#include <vector>

// A template that shows the main menu (or a copy of it without Word Wrap) and its accelerators.
class CActionDocTemplate : public DocTemplate {
  public:
    CActionDocTemplate(ResourceId templateId, ResourceId menuId, DocumentFactory newDocument,
                       FrameFactory newFrame, ViewFactory newView);

    // Loads the shared menu and accelerators of the menu id; templates whose windows have no use for
    // Word Wrap lose that item.
    void LoadTemplate() override;
    // A template whose window classes do not exist yet reports that its files cannot be opened yet.
    Document* OpenDocumentFile(const QString& path, bool makeVisible = true,
                               OpenRead read = OpenRead::kWhole) override;

  private:
    bool canCreate_;
};

// Tells the user that the named file or action cannot be opened yet: its kind of window is not built.
void ReportCannotOpenYet(const QString& name, const QString& kind);

// Whether the windows of a template offer Word Wrap in their View menu.
bool TemplateKeepsWordWrap(ResourceId templateId);

// The view of application files belongs to a library above the shell; the program hands its factory over
// before the templates are registered.
void SetApplicationFileViewFactory(DocTemplate::ViewFactory newView);
// Likewise the action editor windows: the view of one action-window template (an empty factory takes it
// back). Its documents are action-window documents in action-window frames.
void SetActionWindowViewFactory(ResourceId templateId, DocTemplate::ViewFactory newView);

// Likewise a builder's window (the plain templates 105 and 112): its document, frame and view. Empty
// factories take them back.
void SetBuilderWindowFactories(ResourceId templateId, DocTemplate::DocumentFactory newDocument,
                               DocTemplate::FrameFactory newFrame, DocTemplate::ViewFactory newView);

// Likewise the text editor (the document, frame and view of the twelve text templates) and the HTML
// window (its frame and view; its documents are action-window documents). Empty factories take them back.
void SetTextEditorFactories(DocTemplate::DocumentFactory newDocument, DocTemplate::FrameFactory newFrame,
                            DocTemplate::ViewFactory newView);
void SetHtmlWindowFactories(DocTemplate::FrameFactory newFrame, DocTemplate::ViewFactory newView);
// Likewise the SQL Query window: its document, its frame and the view of its SQL text.
void SetSqlQueryFactories(DocTemplate::DocumentFactory newDocument, DocTemplate::FrameFactory newFrame,
                          DocTemplate::ViewFactory newView);

// One row of the template table. A template whose document, frame or view class lives above the shell has
// empty factories here until the program hands them over (the Set…Factory functions above); one left empty
// opens nothing and says so (ReportCannotOpenYet).
struct TemplateDefinition {
    enum class Kind { Action, Plain };
    ResourceId id;
    Kind kind;
    DocTemplate::DocumentFactory newDocument;
    DocTemplate::FrameFactory newFrame;
    DocTemplate::ViewFactory newView;
};

// In the order they are registered: the application file, then the text templates.
std::vector<TemplateDefinition> RegisteredTemplateTable();
// In the order of the application's own array.
std::vector<TemplateDefinition> ActionTemplateTable();
TemplateDefinition HtmlWindowTemplate();
TemplateDefinition SqlQueryTemplate();

// Makes the template of a row: an action template with the main menu, or a plain one that loads its own
// menu of its id.
DocTemplate* MakeTemplate(const TemplateDefinition& definition);

// The position in the own array of the template with the id; -1 for an id that is not an action-window
// template (the HTML window's included).
int ActionTemplateIndex(ResourceId templateId);
