// @DOCS over the application-file fixtures: the header, the index with its indents, a section for each
// action type with its tables, the HTML texts shown as escaped source, and the data source without its
// password.

#include <gmock/gmock.h>

#include "EngineTestHost.h"
#include "engine/QueryDocs.h"
#include "model/ActionTree.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/specs/JavaSpecification.h"
#include "model/specs/LoopSpecifications.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Gives each test a request whose document root is the fixtures directory, so the file names
// passed to Docs are relative to it. Docs puts the name into the tag unquoted and returns the page
// the tag expands to, and an empty name leaves the tag without a file.
class QueryDocs : public EngineTest {
  protected:
    // The base set-up runs first because request is inherited; the root is then written over
    // whatever that set-up left there.
    void SetUp() override {
        EngineTest::SetUp();
        request->documentRoot = std::string(VESSA_FIXTURES_DIR) + "/";
    }
    std::string Docs(const std::string& file) { return Expand("<@DOCS " + file + ">"); }
};

// One level of index indent, six non-breaking spaces, repeated once per level by Indented.
constexpr char kIndent[] = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";

// Builds one index line as the page should show it, with the name unescaped both as link target
// and as link text. Indented(2, "Inner", "Results") gives a newline, a bold run of twelve
// non-breaking spaces, a link to #Inner reading Inner, and then [Results].
std::string Indented(int count, const std::string& name, const std::string& label) {
    std::string line = "\n<B>";
    for (int i = 0; i < count; ++i) line += kIndent;
    return line + "<A HREF=\"#" + name + "\">" + name + "</A></B>  [" + label + "]<BR>";
}

TEST_F(QueryDocs, ShopPageHasTheHeaderIndexSectionsAndEscapedHtml) {
    // The index shows the nesting, with Inner one level below Block, but the sections follow one
    // after another without nesting, in index order. A section lists just the HTML texts its
    // action has, so Inner shows ResultHTML alone and Block gets an empty list. An action without
    // a comment still gets the empty italic paragraph. Inside the escaped source a space becomes a
    // non-breaking space, which is why "ARG name" is expected with one.
    const std::string expected =
        "<H3>appfile/shop.vaf</H3> Title: <B>Shop</B><BR> Author: <B>Ann</B><BR> Version: <B>1.0</B><BR> "
        "Debug: <B>on</B><BR> <P> <I>the shop</I> </P>" +
        Indented(1, "Welcome", "Results") + Indented(1, "Block", "Group") + Indented(2, "Inner", "Results") +
        Indented(1, "Last", "Results") +
        "\n<BR><HR><BR><B><A NAME=\"Welcome\">Welcome</A></B>  [Results]<BR><BR>"
        "\n<TABLE BORDER=1><TR><TH>PUSH</TH></TR> </TABLE><BR>"
        "<UL><LI><DT>ResultHTML<DD><PRE>&lt;p&gt;Hello&nbsp;&lt;@ARG&nbsp;name&gt;&lt;/p&gt;</PRE>"
        "<LI><DT>ErrorHTML<DD><PRE>Oops</PRE><LI><DT>NoResultHTML<DD><PRE>Nothing</PRE></UL>"
        "<P><I>greets the user</I></P>"
        "\n<BR><HR><BR><B><A NAME=\"Block\">Block</A></B>  [Group]<BR><BR><UL></UL><P><I>a group</I></P>"
        "\n<BR><HR><BR><B><A NAME=\"Inner\">Inner</A></B>  [Results]<BR><BR>"
        "<UL><LI><DT>ResultHTML<DD><PRE>x</PRE></UL><P><I></I></P>"
        "\n<BR><HR><BR><B><A NAME=\"Last\">Last</A></B>  [Results]<BR><BR>"
        "<UL><LI><DT>ResultHTML<DD><PRE>y</PRE></UL><P><I></I></P>";
    // The whole page is compared, so a change of one space or line break in the output fails here.
    EXPECT_EQ(Docs("appfile/shop.vaf"), expected);
}

TEST_F(QueryDocs, FlowActionsGetTheirTablesAndElseBranchesNoIndentOfTheirOwn) {
    const std::string page = Docs("flow-specs/flow.vaf");
    // Each part is looked up on its own, so the order of the parts in the page is not checked. The
    // literals are wrapped in std::string because a braced list in a range-for needs one element
    // type, and Indented already returns std::string.
    for (const std::string& part : {
             // Check, Check2 and Last are one conditional chain and all stand at level 1, while
             // the actions inside its branches, T1 and Stop, stand at level 2.
             Indented(1, "Check", "If"),
             Indented(2, "T1", "Results"),
             Indented(1, "Check2", "Elseif"),
             Indented(1, "Last", "Else"),
             Indented(2, "Stop", "Break"),
             Indented(1, "Old", "Branch"),
             Indented(1, "Done", "Return"),
             // Meta tags in settings show literally; the comment follows the section.
             std::string("<TR><TD><TT>('<<TT>@</TT>ARG a>'='1') AND (!LEN('b'))</TT></TD></TR> </TABLE><BR>"
                         "<UL></UL><P><I>first test</I></P>"),
             std::string("<TD><TT>i</TT></TD><TD><TT>1</TT></TD><TD><TT><<TT>@</TT>ARG "
                         "n></TT></TD><TD><TT>1</TT></TD>"
                         "<TD><TT>up</TT></TD>"),
             std::string(
                 "\n<TR><TD><TT>Local</TT></TD><TD><TT>greeting</TT></TD><TD><TT>hello</TT></TD></TR>"),
             std::string(
                 "<TR><TD><TT>immed</TT></TD></TR> </TABLE><BR> \n<TABLE BORDER=1><TR><TH>Script</TH></TR> "
                 "<TR><TD><TT><PRE>1 + &lt;@ARG n&gt;</PRE></TT></TD></TR>"),
             std::string("<TD><TT><PRE>xvea</PRE></TT></TD>"),
             std::string("<TR><TD><TT>-v</TT></TD><TD><TT><<TT>@</TT>ARG level></TT></TD></TR>"),
             std::string("<TR><TD><TT>same</TT></TD><TD><TT>Set</TT></TD><TD><TT>no</TT></TD></TR>"),
             std::string("<TR><TD>To</TD><TD><TT>&lt;@ARG to&gt;</TT></TD></TR>"),
             std::string("<TR><TD>File Name</TD><TD><TT><<TT>@</TT>TMPFILENAME></TT></TD></TR>  "
                         "<TR><TD>Mode</TD><TD><TT>read</TT></TD></TR>"),
             std::string(
                 "[Branch]<BR><BR>always <BR><BR>\n<TABLE BORDER=1> <TR><TH>Branch to action</TH></TR> "
                 "<TR><TD><TT>Set</TT></TD></TR>"),
         })
        EXPECT_THAT(page, HasSubstr(part));
    // The file action shows its File Name and its Mode, read, but the page must have no Data row
    // at all.
    EXPECT_THAT(page, Not(HasSubstr("<TD>Data</TD>")));
    // Main must not get a section anchor of its own.
    EXPECT_THAT(page, Not(HasSubstr("NAME=\"Main\"")));
}

TEST_F(QueryDocs, DatabaseActionsShowCriteriaJoinsValuesAndTheDataSourceWithoutPassword) {
    const std::string page = Docs("db-specs/database-actions.vaf");
    // In setting cells a meta tag keeps its angle brackets and has its at sign wrapped in markup,
    // so the characters that open a tag no longer stand next to each other. Comparison operators
    // are centred inside their cell, in the criteria as well as in the joins.
    for (const std::string& part : {
             std::string("<TR><TD><TT>main.people.COUNT(id)</TT></TD></TR>"),
             std::string(
                 "<TR><TD><TT></TT></TD><TD><TT>people.name</TT></TD><TD><TT>false<CENTER>=</CENTER></TT>"
                 "</TD><TD><TT><<TT>@</TT>ARG name></TT></TD><TD><TT>false</TT></TD><TD><TT>true</TT></TD>"
                 "</TR>"),
             std::string("<TR> <TD><TT>people.id</TT></TD> <TD><TT><CENTER>*=</CENTER></TT></TD> "
                         "<TD><TT>pets.owner</TT></TD> </TR>"),
             std::string(
                 "<TR><TD><TT>25</TT></TD><TD><TT><<TT>@</TT>ARG _start></TT></TD><TD><TT>on</TT></TD>"
                 "<TD><TT>on</TT></TD></TR>"),
             std::string("Insert the following rows into the table: <CODE>people</CODE><BR><BR>"),
             std::string("<TR><TD><TT>name</TT></TD><TD><TT><<TT>@</TT>ARG "
                         "name></TT></TD><TD><TT>true</TT></TD></TR>"),
             std::string(
                 "<TR><TD><TT>SELECT * FROM people WHERE name = '<<TT>@</TT>ARG name>'</TT></TD></TR>"),
             std::string("<TR><TD><TT>Read UnCommitted</TT></TD></TR>"),
             std::string("<TR><TD><TT>Rollback</TT></TD></TR>"),
             std::string("<LI><DT>DataSource<DD><PRE>shop-dsn (type:ODBC user:designer database:shopdb "
                         "deployment_user:server)</PRE></UL>"),
         })
        EXPECT_THAT(page, HasSubstr(part));
    // Every action of the file has a data source; only the database actions show it.
    size_t lines = 0;
    // Counts the occurrences by searching again from one character past the last hit until find
    // reports npos. The marker cannot overlap itself, so each data source line is counted once.
    for (size_t at = page.find("DataSource<DD>"); at != std::string::npos;
         at = page.find("DataSource<DD>", at + 1))
        ++lines;
    EXPECT_EQ(lines, 5u);
    // The password is looked for in the whole page, not just in the data source lines.
    EXPECT_THAT(page, Not(HasSubstr("secret")));
}

TEST_F(QueryDocs, RunOnlyMissingAndSwitchedOffFilesGiveNothing) {
    EXPECT_EQ(Docs("appfile/shop-run-only.vaf"), "");
    EXPECT_EQ(Docs("appfile/nosuch.vaf"), "");
    EXPECT_EQ(Docs(""), "");
    // Drops whatever the three calls above reported, so that the list compared below holds only
    // the errors of the switched-off calls.
    request->ClearErrors();
    for (const char* off : {"off", "OFF"}) {
        SetSystem("docsSwitch", off);
        EXPECT_EQ(Docs("appfile/shop.vaf"), "");
    }
    // One error per call, for "off" and for "OFF".
    EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>({-401, -401}));
    EXPECT_EQ(Str(CText(request->GetErrors()[0].detail)), "<@DOCS> is not available");
    // Only the all-lower and all-upper spellings switch the tag off; with "Off" the page is still
    // produced.
    SetSystem("docsSwitch", "Off");
    EXPECT_THAT(Docs("appfile/shop.vaf"), HasSubstr("<H3>appfile/shop.vaf</H3>"));
}

// The current document (FILE empty): names are shown as they stand, the comment escaped, a Java action's
// server, port, class and kind, and a loop counting down.
TEST_F(QueryDocs, TheCurrentDocumentIsDocumentedWhenNoFileIsNamed) {
    TQueryDocument document;
    auto* root = new TContainerSpecification();
    auto* java = new TJavaQuerySpecification();
    auto* loop = new TForSpecification();
    root->SetName("Root");
    java->SetName("a<b");
    java->SetComment("x<y>");
    java->SetHost("java.example.test");
    java->SetPort("9000");
    java->SetClassName("Shop");
    java->SetKind(FourCC("bean"));
    loop->SetName("Down");
    // A negative sign makes the loop count down, which the page shows as "down" in the last check.
    loop->SetSign(-1);
    auto* rootNode = new ActionTreeNode(root);
    root->SetTreeNode(rootNode);
    // The casts give both pointers the common base type, without which the element type of the
    // braced list could not be deduced.
    for (TQuerySpecification* action :
         {static_cast<TQuerySpecification*>(java), static_cast<TQuerySpecification*>(loop)}) {
        auto* node = new ActionTreeNode(action);
        // Node and specification are linked in both directions, as was done for the root above.
        action->SetTreeNode(node);
        action->SetDocument(&document);
        AppendChildNode(rootNode, node);
    }
    document.SetRootNode(rootNode);
    ExecutionFrame frame;
    frame.document = &document;
    // The frame makes the document the current one, which is what the tag falls back to when it
    // names no file.
    request->SetExecutionStack(&frame);
    const std::string page = Expand("<@DOCS>");
    // The frame is a local, so the request must let go of it before the test returns.
    request->SetExecutionStack(nullptr);
    // The frame has no file name set, so the heading is empty.
    EXPECT_THAT(page, testing::StartsWith("<H3></H3>"));
    EXPECT_THAT(page, HasSubstr(Indented(1, "a<b", "External")));
    EXPECT_THAT(page, HasSubstr("<TR><TD>Server</TD><TD><TT>java.example.test</TT></TD></TR> "
                                "<TR><TD>Port</TD><TD><TT>9000</TT></TD></TR> "
                                "<TR><TD>Class/Bean</TD><TD><TT>Shop</TT></TD></TR> "
                                "<TR><TD>type</TD><TD><TT>bean</TT></TD></TR>"));
    EXPECT_THAT(page, HasSubstr("<P><I>x&lt;y&gt;</I></P>"));
    EXPECT_THAT(page, HasSubstr("<TD><TT>down</TT></TD>"));
}

TEST(QueryDocsPlaceholders, FillsTheNthPlaceholderEscapingOnlyAngleBrackets) {
    CText text("a ___ b ___ c");
    // Placeholders are counted from 1: the second is filled and the first stays. The ampersand and
    // the quotes pass through unchanged.
    TQueryDocs::ReplacePlaceholder(text, "___", CText("<x & \"y\">"), 2);
    EXPECT_EQ(Str(text), "a ___ b &lt;x & \"y\"&gt; c");
    CText out;
    // OperatorText appends to its output, so the two calls build one string. A known code gives
    // its symbol, escaped, and an unknown one shows the text passed with it.
    TQueryDocs::OperatorText(FourCC("lteq"), CText("lteq"), out);
    TQueryDocs::OperatorText(FourCC("zzzz"), CText("zzzz"), out);
    EXPECT_EQ(Str(out), "<CENTER>&lt;=</CENTER><CENTER>zzzz</CENTER>");
}

}  // namespace
