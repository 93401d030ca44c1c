/*
 * Turns fixed tables of template ids into document templates whose windows are supplied by other
 * subsystems. The setters store document, frame and view factories; the table functions copy them
 * into definitions, and MakeTemplate builds a template from each definition. The setters must
 * therefore run before the tables are built, since a later call does not reach definitions already
 * made. A definition without factories is still valid: as an action template it tells the user
 * that the file or window cannot be opened.
 */
#include "shell/DocTemplates.h"

#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "shell/ActionWindowDoc.h"
#include "shell/ChildFrames.h"
#include "shell/MenuEditing.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"

#include <QFileInfo>
#include <algorithm>
#include <map>

using namespace AppIds;

namespace {

using Kind = TemplateDefinition::Kind;

// Only the Direct DBMS, Assign, Mail and Script windows edit texts that wrap.
constexpr ResourceId kWordWrapTemplates[] = {IDR_DIRECT_DBMS_ACTION, IDR_ASSIGN_ACTION, IDR_MAIL_ACTION,
                                             IDR_SCRIPT_ACTION};

// The order matters: RegisteredTemplateTable gives the first row the application file's factories
// and all later rows those of the text editor.
constexpr ResourceId kRegisteredIds[] = {
    IDR_APPLICATION_FILE, IDR_TEXT_TXT, IDR_TEXT_HTM, IDR_TEXT_HTML, IDR_TEXT_HTX, IDR_TEXT_CSS, IDR_TEXT_INC,
    IDR_TEXT_LOG,         IDR_TEXT_XML, IDR_TEXT_XSL, IDR_TEXT_DTD,  IDR_TEXT_SQL, IDR_TEXT_JAVA};

// The builders' templates are plain: they bring menus of their own.
constexpr struct {
    // The position of a row counts as well as its id, because ActionTemplateIndex returns it as
    // the index of the template.
    ResourceId id;
    // A Plain row gets its factories from SetBuilderWindowFactories only; an Action row can also
    // use a view factory set for its id.
    Kind kind;
} kActionTemplates[] = {
    {IDR_BRANCH_ACTION, Kind::Action},          {IDR_SEARCH_ACTION, Kind::Action},
    {IDR_DELETE_ACTION, Kind::Action},          {IDR_INSERT_ACTION, Kind::Action},
    {IDR_UPDATE_ACTION, Kind::Action},          {IDR_DIRECT_DBMS_ACTION, Kind::Action},
    {IDR_EXTERNAL_ACTION, Kind::Action},        {IDR_MAIL_ACTION, Kind::Action},
    {IDR_SEARCH_BUILDER, Kind::Plain},          {IDR_RECORD_BUILDER, Kind::Plain},
    {IDR_SCRIPT_ACTION, Kind::Action},          {IDR_BEGIN_TRANSACTION_ACTION, Kind::Action},
    {IDR_END_TRANSACTION_ACTION, Kind::Action}, {IDR_FILE_ACTION, Kind::Action},
    {IDR_WHILE_LOOP_ACTION, Kind::Action},      {IDR_FOR_LOOP_ACTION, Kind::Action},
    {IDR_IF_ELSE_ACTION, Kind::Action},         {IDR_ASSIGN_ACTION, Kind::Action},
};

DocTemplate::ViewFactory& ApplicationFileViewFactory() {
    // A static inside a function is built on first use, so a setter may be called even while other
    // files' globals are being initialised. The accessors below rely on the same rule.
    static DocTemplate::ViewFactory newView;
    return newView;
}

std::map<ResourceId, DocTemplate::ViewFactory>& ActionWindowViewFactories() {
    static std::map<ResourceId, DocTemplate::ViewFactory> factories;
    return factories;
}

// The parts needed to open one kind of window. A default-constructed set holds empty functions,
// which stands for a window that nobody has supplied.
struct WindowFactories {
    DocTemplate::DocumentFactory newDocument;
    DocTemplate::FrameFactory newFrame;
    DocTemplate::ViewFactory newView;
};

std::map<ResourceId, WindowFactories>& BuilderWindowFactories() {
    static std::map<ResourceId, WindowFactories> factories;
    return factories;
}

WindowFactories& TextEditorFactories() {
    static WindowFactories factories;
    return factories;
}

WindowFactories& HtmlWindowFactories() {
    static WindowFactories factories;
    return factories;
}

WindowFactories& SqlQueryFactories() {
    static WindowFactories factories;
    return factories;
}

}  // namespace

void SetTextEditorFactories(DocTemplate::DocumentFactory newDocument, DocTemplate::FrameFactory newFrame,
                            DocTemplate::ViewFactory newView) {
    TextEditorFactories() = {std::move(newDocument), std::move(newFrame), std::move(newView)};
}

void SetBuilderWindowFactories(ResourceId templateId, DocTemplate::DocumentFactory newDocument,
                               DocTemplate::FrameFactory newFrame, DocTemplate::ViewFactory newView) {
    // A builder is stored with all three parts or not at all. An incomplete set removes the
    // earlier entry, so ActionTemplateTable never finds half a window here.
    if (newDocument && newFrame && newView)
        BuilderWindowFactories()[templateId] = {std::move(newDocument), std::move(newFrame),
                                                std::move(newView)};
    else
        BuilderWindowFactories().erase(templateId);
}

void SetHtmlWindowFactories(DocTemplate::FrameFactory newFrame, DocTemplate::ViewFactory newView) {
    // The document factory stays empty because HtmlWindowTemplate supplies CActionWindowDoc
    // itself.
    HtmlWindowFactories() = {{}, std::move(newFrame), std::move(newView)};
}

void SetSqlQueryFactories(DocTemplate::DocumentFactory newDocument, DocTemplate::FrameFactory newFrame,
                          DocTemplate::ViewFactory newView) {
    SqlQueryFactories() = {std::move(newDocument), std::move(newFrame), std::move(newView)};
}

void SetApplicationFileViewFactory(DocTemplate::ViewFactory newView) {
    ApplicationFileViewFactory() = std::move(newView);
}

void SetActionWindowViewFactory(ResourceId templateId, DocTemplate::ViewFactory newView) {
    // An empty function withdraws the view, and tables built afterwards leave that action without
    // factories unless a builder set serves its id.
    if (newView)
        ActionWindowViewFactories()[templateId] = std::move(newView);
    else
        ActionWindowViewFactories().erase(templateId);
}

// Whether documents can be created is settled here once: a single missing factory makes
// OpenDocumentFile report instead of open.
CActionDocTemplate::CActionDocTemplate(ResourceId templateId, ResourceId menuId, DocumentFactory newDocument,
                                       FrameFactory newFrame, ViewFactory newView)
    : DocTemplate(templateId, newDocument, newFrame, newView),
      canCreate_(newDocument && newFrame && newView) {
    SetMenuIds(menuId, menuId);
}

void CActionDocTemplate::LoadTemplate() {
    // Remembering whether the menu was there limits the removal below to the call that loads it. A
    // later call finds the menu already present and leaves it alone.
    bool hadMenu = HasSharedMenu();
    DocTemplate::LoadTemplate();
    if (!hadMenu && HasSharedMenu() && !TemplateKeepsWordWrap(Id()))
        RemoveCommandAndSeparatorBefore(SharedMenu(), ID_VIEW_WORD_WRAP);
}

Document* CActionDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible, OpenRead read) {
    if (canCreate_) return DocTemplate::OpenDocumentFile(path, makeVisible, read);
    QString kind;
    GetDocString(&kind, DocString::FileNewName);
    // Without a path the kind stands in for the name. A path such as "work/list.sql" gives
    // "list.sql".
    QString name = path.isEmpty() ? kind : QFileInfo(path).fileName();
    ReportCannotOpenYet(name, kind);
    return nullptr;
}

void ReportCannotOpenYet(const QString& name, const QString& kind) {
    // The article goes with the word it stands before: "an Insert Action", "a Branch To Action".
    const bool vowel = !kind.isEmpty() && QStringLiteral("AEIOUaeiou").contains(kind.front());
    // An empty kind is treated as having no vowel, because front() needs at least one character.
    const QString withArticle = (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + kind;
    NoticeFor(MainWindow(), IDS_CANNOT_OPEN_YET, MB_ICONSTOP, {name, withArticle});
}

bool TemplateKeepsWordWrap(ResourceId templateId) {
    return std::find(std::begin(kWordWrapTemplates), std::end(kWordWrapTemplates), templateId) !=
           std::end(kWordWrapTemplates);
}

std::vector<TemplateDefinition> RegisteredTemplateTable() {
    std::vector<TemplateDefinition> table;
    for (ResourceId id : kRegisteredIds) table.push_back({id, Kind::Action, {}, {}, {}});
    // Without a view factory the first row keeps its empty factories; the document and frame are
    // not supplied on their own.
    if (ApplicationFileViewFactory()) {
        table.front().newDocument = [] { return new CWinQueryDocument; };
        table.front().newFrame = [] { return new CMDIChildQueryDocWnd; };
        table.front().newView = ApplicationFileViewFactory();
    }
    const WindowFactories& text = TextEditorFactories();
    // Starting at 1 skips the application file. With thirteen ids, rows 1 to 12 all share the text
    // editor's factories.
    for (size_t row = 1; row < table.size(); ++row) {
        table[row].newDocument = text.newDocument;
        table[row].newFrame = text.newFrame;
        table[row].newView = text.newView;
    }
    return table;
}

std::vector<TemplateDefinition> ActionTemplateTable() {
    std::vector<TemplateDefinition> table;
    for (const auto& entry : kActionTemplates) {
        table.push_back({entry.id, entry.kind, {}, {}, {}});
        // A builder set takes precedence over a view factory for the same id, whatever the kind of
        // the row; the continue below skips the second lookup.
        if (const auto builder = BuilderWindowFactories().find(entry.id);
            builder != BuilderWindowFactories().end()) {
            table.back().newDocument = builder->second.newDocument;
            table.back().newFrame = builder->second.newFrame;
            table.back().newView = builder->second.newView;
            continue;
        }
        const auto factory = ActionWindowViewFactories().find(entry.id);
        // The row has already been added, so skipping here leaves it in the table with empty
        // factories. Dropping it instead would shift the later rows away from the indexes
        // ActionTemplateIndex returns.
        if (entry.kind != Kind::Action || factory == ActionWindowViewFactories().end()) continue;
        table.back().newDocument = [] { return new CActionWindowDoc; };
        table.back().newFrame = [] { return new CMDIChildActionWnd; };
        table.back().newView = factory->second;
    }
    return table;
}

TemplateDefinition HtmlWindowTemplate() {
    const WindowFactories& html = HtmlWindowFactories();
    // If either part is missing all three are left empty, so that the template counts as unable to
    // create documents.
    if (!html.newFrame || !html.newView) return {IDR_HTML_WINDOW, Kind::Action, {}, {}, {}};
    return {IDR_HTML_WINDOW, Kind::Action, [] { return new CActionWindowDoc; }, html.newFrame, html.newView};
}

TemplateDefinition SqlQueryTemplate() {
    const WindowFactories& sqlQuery = SqlQueryFactories();
    // The factories are passed on as they were set, even when empty.
    return {IDR_SQL_QUERY, Kind::Plain, sqlQuery.newDocument, sqlQuery.newFrame, sqlQuery.newView};
}

DocTemplate* MakeTemplate(const TemplateDefinition& definition) {
    // Action templates share the main frame's menu id, while a plain template uses its own id for
    // its menus. The caller takes ownership of the new template.
    if (definition.kind == Kind::Action)
        return new CActionDocTemplate(definition.id, IDR_MAINFRAME, definition.newDocument,
                                      definition.newFrame, definition.newView);
    auto* plain =
        new DocTemplate(definition.id, definition.newDocument, definition.newFrame, definition.newView);
    plain->SetMenuIds(definition.id, definition.id);
    return plain;
}

int ActionTemplateIndex(ResourceId templateId) {
    // IDR_SEARCH_BUILDER, for example, is row 8. An id outside the table gives -1, which
    // OpenActionWindow turns into a null window.
    for (size_t index = 0; index < std::size(kActionTemplates); ++index)
        if (kActionTemplates[index].id == templateId) return int(index);
    return -1;
}
