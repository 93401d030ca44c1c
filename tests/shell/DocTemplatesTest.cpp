/*
 * Tests the tables of document templates and the templates made from them: their order, their
 * strings, the menus they share and what happens when a document cannot be opened. A template is
 * made from a definition with MakeTemplate and loaded with LoadTemplate, after which the test
 * reads its strings or its menu. The fixture registers the application's resources first, because
 * the texts and menus are looked up there by id. Message boxes are recorded so that their wording
 * can be compared.
 */
#include "AppTestSupport.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/DocTemplates.h"
#include "shell/MenuEditing.h"
#include "shell/resources/AppIds.h"

#include <memory>

namespace {

using namespace AppIds;

class DocTemplatesTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterAppResources(); }
};

TEST_F(DocTemplatesTest, TablesHoldEveryTemplateInOrder) {
    std::vector<ResourceId> registered, own;
    for (const TemplateDefinition& definition : RegisteredTemplateTable())
        registered.push_back(definition.id);
    for (const TemplateDefinition& definition : ActionTemplateTable()) own.push_back(definition.id);
    EXPECT_EQ(registered,
              (std::vector<ResourceId>{102, 404, 409, 407, 410, 411, 412, 413, 414, 415, 416, 417, 418}));
    EXPECT_EQ(own, (std::vector<ResourceId>{107, 108, 109, 110, 111, 113, 115, 400, 105, 112, 401, 141, 142,
                                            143, 402, 403, 144, 146}));
    // The index of an action template is its position in the table, so inserting or moving an
    // entry shifts the indexes after it. Ids outside this table give -1.
    for (size_t index = 0; index < own.size(); ++index)
        EXPECT_EQ(ActionTemplateIndex(own[index]), int(index));
    EXPECT_EQ(ActionTemplateIndex(IDR_HTML_WINDOW), -1) << "Results actions open the HTML window instead";
    EXPECT_EQ(ActionTemplateIndex(IDR_APPLICATION_FILE), -1);
}

TEST_F(DocTemplatesTest, DocumentStringsGiveFiltersAndExtensions) {
    struct Case {
        ResourceId id;
        const char* filterName;
        const char* extension;
    };
    const Case cases[] = {
        {IDR_APPLICATION_FILE, "Vessa Application Files (*.vaf)", ".vaf"},
        {IDR_TEXT_TXT, "Text Files (*.txt;*.html;*.xml;*.dtd;*.java;*.inc)", ".txt"},
        {IDR_TEXT_JAVA, "Text Files (*.txt;*.html;*.xml;*.dtd;*.java;*.inc)", ".java"},
        {IDR_MAIL_ACTION, "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.id);
        // An id and a kind are enough here, since the strings come from the resources of that id.
        // That is why even the application file can be made with the Action kind.
        std::unique_ptr<DocTemplate> docTemplate(
            MakeTemplate({test.id, TemplateDefinition::Kind::Action, {}, {}, {}}));
        docTemplate->LoadTemplate();
        QString filterName, extension;
        docTemplate->GetDocString(&filterName, DocTemplate::DocString::FilterName);
        docTemplate->GetDocString(&extension, DocTemplate::DocString::FilterExt);
        EXPECT_EQ(filterName, test.filterName);
        EXPECT_EQ(extension, test.extension);
    }
    std::unique_ptr<DocTemplate> mail(
        MakeTemplate({IDR_MAIL_ACTION, TemplateDefinition::Kind::Action, {}, {}, {}}));
    mail->LoadTemplate();
    QString windowName;
    mail->GetDocString(&windowName, DocTemplate::DocString::DocName);
    EXPECT_EQ(windowName, "Mail Action ") << "the trailing blank is kept";
}

TEST_F(DocTemplatesTest, OnlyTheWrappingEditorsKeepWordWrap) {
    // This is a copy, so the action templates and the HTML window can be appended and all
    // definitions go through the same checks.
    std::vector<TemplateDefinition> all = RegisteredTemplateTable();
    for (const TemplateDefinition& definition : ActionTemplateTable()) all.push_back(definition);
    all.push_back(HtmlWindowTemplate());
    for (const TemplateDefinition& definition : all) {
        if (definition.kind != TemplateDefinition::Kind::Action) continue;
        SCOPED_TRACE(definition.id);
        std::unique_ptr<DocTemplate> docTemplate(MakeTemplate(definition));
        docTemplate->LoadTemplate();
        ASSERT_TRUE(docTemplate->HasSharedMenu());
        // The comparison below works both ways: these four must have the word wrap command, and
        // any other action template must lack it.
        bool keeps = definition.id == IDR_DIRECT_DBMS_ACTION || definition.id == IDR_ASSIGN_ACTION ||
                     definition.id == IDR_MAIL_ACTION || definition.id == IDR_SCRIPT_ACTION;
        EXPECT_EQ(FindMenuCommand(docTemplate->SharedMenu(), ID_VIEW_WORD_WRAP) != nullptr, keeps);
        EXPECT_EQ(docTemplate->AcceleratorId(), IDR_MAINFRAME);
        // The view menu is found by its position, the third in the bar. Taking word wrap out can
        // leave the separator before it as the last entry, which must then go as well.
        const MenuItem& view = docTemplate->SharedMenu()[2];
        EXPECT_FALSE(view.children.back().IsSeparator()) << "no separator is left dangling";
    }
}

TEST_F(DocTemplatesTest, TemplatesWithoutWindowClassesSayTheyCannotOpenYet) {
    MessageBoxRecorder boxes;
    std::unique_ptr<DocTemplate> docTemplate(MakeTemplate(RegisteredTemplateTable()[0]));
    docTemplate->LoadTemplate();
    // The message starts with the bare file name, so the folder is dropped from the path. The
    // empty path on the next line fails too and gives a message of its own, which makes two.
    EXPECT_EQ(docTemplate->OpenDocumentFile("/somewhere/orders.vaf"), nullptr);
    EXPECT_EQ(docTemplate->OpenDocumentFile(QString()), nullptr);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[0].startsWith("orders.vaf")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("cannot open a Vessa Application File yet"));
    EXPECT_TRUE(docTemplate->Documents().isEmpty());
}

TEST_F(DocTemplatesTest, TheArticleOfTheCannotOpenMessageFollowsTheWord) {
    // The article goes by the first letter: "Insert" and "If" take "an", "Branch" takes "a". The
    // kind is otherwise inserted unchanged, slashes included.
    const struct {
        const char* kind;
        const char* expected;
    } cases[] = {{"Insert Action", "cannot open an Insert Action yet"},
                 {"If / Else If / Else Actions", "cannot open an If / Else If / Else Actions yet"},
                 {"Branch To Action", "cannot open a Branch To Action yet"}};
    for (const auto& test : cases) {
        // A new recorder in each pass keeps the messages of earlier cases out of the count.
        MessageBoxRecorder boxes;
        ReportCannotOpenYet("Lookup", test.kind);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], QString("Lookup\n\nVessa Editor ") + test.expected + ".");
    }
}

}  // namespace
