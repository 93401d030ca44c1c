/*
 * Supplies the page's HTML as string constants, some of them whole tables and others pieces that
 * callers join: a header piece opens a table, row pieces repeat, and a shared end closes it.
 * Values are matched to placeholders by position alone, so the number and order of placeholders in
 * a constant must agree with the list its caller in the page writer passes. Changing a column here
 * means changing that list too.
 */
#pragma once
// The fixed HTML of the documentation page. "___" stands for a value, "yyy" for the action's name.

namespace docs_template {
inline constexpr char kHeader[] =
    "<H3>___</H3> Title: <B>___</B><BR> Author: <B>___</B><BR> Version: <B>___</B><BR> Debug: <B>___</B><BR> "
    "<P> <I>___</I> </P>";
// Opens the bold element that kIndexLink closes; the indents go between the two, so neither piece
// is complete alone.
inline constexpr char kIndexStart[] = "\n<B>";
// Non-breaking spaces, since a browser collapses ordinary ones and the nesting in the index would
// vanish.
inline constexpr char kIndent[] = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
// The link target and the NAME in kSectionHeading receive the same action name, which is what
// makes an index entry jump to its section.
inline constexpr char kIndexLink[] = "<A HREF=\"#yyy\">yyy</A></B>  [___]<BR>";
inline constexpr char kSectionHeading[] = "\n<BR><HR><BR><B><A NAME=\"yyy\">yyy</A></B>  [___]<BR><BR>";
inline constexpr char kPush[] = "\n<TABLE BORDER=1><TR><TH>PUSH</TH></TR> </TABLE><BR>";

inline constexpr char kResults[] =
    "\n<TABLE BORDER=1> <TR><TH>Results</TH></TR> "
    "<TR><TD>MaxRows</TD><TD>StartFrom</TD><TD>DistinctRows</TD><TD>TotalRows</TD></TR> "
    "<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR> "
    "</TABLE><BR>";
inline constexpr char kCustomSql[] =
    "\n<TABLE BORDER=1> <TR><TH>CustomSQL</TH><TR> <TR><TD><TT>___</TT></TD></TR> </TABLE><BR>";
// PRE keeps the spaces in a code, which HTML would otherwise collapse or drop.
inline constexpr char kEvent[] =
    "\n<TABLE BORDER=1> <TR><TH>Type</TH><TH>EventClass</TH><TH>EventCode</TH></TR> "
    "<TR><TD><TT><PRE>___</PRE></TT></TD> <TD><TT><PRE>___</PRE></TT></TD> "
    "<TD><TT><PRE>___</PRE></TT></TD></TR> "
    "</TABLE><BR>";
inline constexpr char kType[] =
    "\n<TABLE BORDER=1> <TR><TH>Type</TH></TR> <TR><TD><TT><PRE>___</PRE></TT></TD></TR> </TABLE><BR>";
inline constexpr char kTarget[] =
    "\n<TABLE BORDER=1 WIDTH=50%> <TR><TH>Target</TH></TR> <TR><TD><TT>___</TT></TD></TR> </TABLE><BR>";
inline constexpr char kBranchTo[] =
    "\n<TABLE BORDER=1> <TR><TH>Branch to action</TH></TR> <TR><TD><TT>___</TT></TD></TR> </TABLE><BR>";
inline constexpr char kConditionalJump[] =
    "\n<TABLE BORDER=1> <TR><TD>if</TD><TD><TT>___</TT></TD></TR> <TR><TD></TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD></TD><TD><TT>___</TT></TD></TR> </TABLE><BR>";
// One constant holds two tables and six placeholders; the message body is the last and sits in the
// second table.
inline constexpr char kMail[] =
    "\n<TABLE BORDER=1> <TR><TD>From</TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD>To</TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD>Cc</TD><TD><TT>___</TT></TD></TR> <TR><TD>Bcc</TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD>Subject</TD><TD><TT>___</TT></TD></TR> </TABLE><BR> "
    "\n<TABLE BORDER=1 WIDTH=50%> <TR><TH>Message</TH></TR> <TR><TD><TT>___</TT></TD></TR> </TABLE><BR>";
inline constexpr char kJava[] =
    "\n<TABLE BORDER=1> <TR><TD>Server</TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD>Port</TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD>Class/Bean</TD><TD><TT>___</TT></TD></TR> <TR><TD>type</TD><TD><TT>___</TT></TD></TR> "
    "</TABLE><BR>";
inline constexpr char kFile[] =
    "\n<TABLE BORDER=1> <TR><TD>File Name</TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD>Data</TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD>Mode</TD><TD><TT>___</TT></TD></TR> <TR><TD>Variable Name</TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD>Store File Name In Local Variable</TD><TD><TT>___</TT></TD></TR> "
    "<TR><TD>MacType</TD><TD><TT>___</TT></TD></TR> <TR><TD>Mac Creator</TD><TD><TT>___</TT></TD></TR> "
    "</TABLE><BR>";
// Must stay identical, character for character, to the Data row inside kFile, because it is
// removed by text search. If they differed, a read action would put six values into seven
// placeholders: the mode would show under Data and Mac Creator would keep its bare placeholder.
inline constexpr char kFileDataRow[] = "<TR><TD>Data</TD><TD><TT>___</TT></TD></TR>";
inline constexpr char kExpression[] =
    "\n<TABLE BORDER=1><TR><TH>Expression</TH></TR> <TR><TD><TT>___</TT></TD></TR> </TABLE><BR>";
// A literal ends in the middle of a closing tag here. Adjacent literals join with nothing between
// them, so the tag is whole, and a space added at that break would spoil it.
inline constexpr char kFor[] =
    "\n<TABLE BORDER=1> <TR><TH>Var</TH><TH>Start</TH><TH>End</TH><TH>Increment</TH><TH>Sign</TH></TR> "
    "<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</"
    "TT></TD>"
    "</TR> </TABLE><BR>";
inline constexpr char kScript[] =
    "\n<TABLE BORDER=1> <TR><TH>Scope</TH></TR> <TR><TD><TT>___</TT></TD></TR> </TABLE><BR> "
    "\n<TABLE BORDER=1><TR><TH>Script</TH></TR> <TR><TD><TT><PRE>___</PRE></TT></TD></TR> </TABLE><BR>";
inline constexpr char kEndTransaction[] =
    "\n<TABLE BORDER=1><TR><TH>Action</TH></TR> <TR><TD><TT>___</TT></TD></TR> </TABLE><BR>";
inline constexpr char kIsolationLevel[] =
    "\n<TABLE BORDER=1><TR><TH>Isolation Level</TH></TR> <TR><TD><TT>___</TT></TD></TR> </TABLE><BR>";
inline constexpr char kBranch[] =
    "\n<TABLE BORDER=1> <TR><TH>File</TH><TH>Specification</TH><TH>Return</TH></TR> "
    "<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR> </TABLE><BR>";
inline constexpr char kCriteriaHeader[] =
    "\n<TABLE BORDER=1> <TR><TH>Criteria</TH></TR> <TR><TD></TD> <TD>Column</TD> <TD>Oper</TD> "
    "<TD>Value</TD> "
    "<TD>Incl. Empty</TD> <TD>Quote Value</TD> </TR>";
inline constexpr char kCriteriaRow[] =
    "\n<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD>"
    "<TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR>";
inline constexpr char kValuesHeader[] =
    "\n<TABLE BORDER=1><TR><TH>Column</TH><TH>Value</TH><TH>Quote Value</TH></TR>";
// Shared by the insert values and the assignments, so a change to its cells has to suit the
// headers of both.
inline constexpr char kThreeCellRow[] =
    "\n<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR>";
inline constexpr char kSelectColumnHeader[] = "\n<TABLE BORDER=1><TR><TH>Select Column</TH></TR>";
inline constexpr char kOneCellRow[] = "\n<TR><TD><TT>___</TT></TD></TR>";
inline constexpr char kKeywordHeader[] = "\n<TABLE BORDER=1><TR><TH>Keyword</TH><TH>Value</TH></TR>";
inline constexpr char kKeywordRow[] = "\n<TR><TD><TT>___</TT></TD><TD><TT>___</TT></TD></TR>";
inline constexpr char kArgumentListHeader[] = "\n<TABLE BORDER=1><TR><TH>Argument List</TH></TR>";
inline constexpr char kAssignHeader[] =
    "\n<TABLE BORDER=1><TR><TH>Scope</TH><TH>Variable</TH><TH>Value</TH></TR>";
inline constexpr char kJoinsHeader[] =
    "\n<TABLE BORDER=1> <TR><TH>Joins</TH></TR> <TR><TD>Column1</TD> <TD>Oper</TD> <TD>Column2</TD> </TR>";
inline constexpr char kJoinsRow[] =
    "\n<TR> <TD><TT>___</TT></TD> <TD><TT>___</TT></TD> <TD><TT>___</TT></TD> </TR>";
// Closes the tables whose header constant leaves them open, such as kCriteriaHeader and
// kAssignHeader. Constants that hold a whole table carry their own end tag and must not be
// followed by this one.
inline constexpr char kTableEnd[] = "\n</TABLE><BR>";
inline constexpr char kInsertInto[] = "Insert the following rows into the table: <CODE>___</CODE><BR><BR>";
inline constexpr char kAlways[] = "always <BR><BR>";

inline constexpr char kHtmlListStart[] = "<UL>";
inline constexpr char kResultHtml[] = "<LI><DT>ResultHTML<DD><PRE>___</PRE>";
inline constexpr char kErrorHtml[] = "<LI><DT>ErrorHTML<DD><PRE>___</PRE>";
inline constexpr char kNoResultHtml[] = "<LI><DT>NoResultHTML<DD><PRE>___</PRE>";
// Five placeholders in the order host, type, user, database and deployment user.
inline constexpr char kDataSource[] =
    "<LI><DT>DataSource<DD><PRE>___ (type:___ user:___ database:___ deployment_user:___)</PRE>";
inline constexpr char kHtmlListEnd[] = "</UL>";
inline constexpr char kComment[] = "<P><I>___</I></P>";
}  // namespace docs_template
