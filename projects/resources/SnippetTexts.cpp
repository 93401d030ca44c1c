// The built-in snippets: "category~name~text", the category a string id (0 for the builder templates).
// Texts are narrow bytes; the placeholder is byte 0xA5.

#include "projects/resources/SnippetIds.h"

#include <algorithm>
#include <iterator>

namespace {

// The placeholder stands in a literal of its own and is joined to its neighbours by the compiler.
// A hex escape takes in every hex digit that follows it, so writing the byte inside a longer
// literal would swallow a following digit or letter from A to F. Escapes are resolved before
// adjacent literals are joined, which ends this one after A5. The byte alone is not valid UTF-8,
// so whoever turns a text into Unicode has to read it in a single-byte encoding. Each text holds
// at most one placeholder, and some, such as 6000 and 6194, hold none.
#define PH "\xA5"
// The link back to the search page of the builders' templates.
#define SEARCH_AGAIN "<A HREF=\"<@CGI><@APPFILE>?<@UserReferenceArgument>\">Search Again</A>"

// One row of the table. It stays a plain aggregate so that the rows can be written as brace pairs,
// in the order of id and then text; swapping the two fields would break every row. Neither field
// owns anything: the text points at a string literal, which lives as long as the program does, so
// a row can be read at any time and nothing has to be freed.
struct SnippetResource {
    // The search key. Ids must rise from row to row over the whole table, across the category
    // headings too, because the lookup halves the table by this number. They run from 6000 to
    // 6226, from 6300 to 6302 and from 6400 to 6409, and a number in a gap has no snippet. A new
    // row goes where its number belongs, even if its category stands elsewhere. If an id were
    // given twice, the lookup would return the first of the two rows and the second could not be
    // reached.
    int32_t id;
    // Three parts divided by tildes, kept in one string. Row 6013 divides into the category 2092,
    // the name "Value of Variable" and the body, a VAR tag with the placeholder between the quotes
    // of NAME. A tilde inside a name would shift the division, so names go without one. Names are
    // not unique: "Rows Loop" stands under 2093, 2108 and 2111, and "Form Footer" is both 6300 and
    // 6401, so the id is what identifies a snippet. Lines end in a bare line feed in most bodies,
    // but 6404 and 6408 use carriage return and line feed, so a reader has to accept both.
    const char* text;
};

// Sorted by id.
const SnippetResource kSnippets[] = {
    // Application File & Actions
    {6000, "2091~Path of Parent Directory~<@APPFILEPATH>"},
    {6001, "2091~Path of Application File~<@APPFILE>"},
    {6002, "2091~Current Action Name~<@CURRENTACTION>"},
    {6003, "2091~SQL Generated for Last DB Action~<@SQL>"},
    {6004, "2091~Accumulated Results HTML~<@RESULTS>"},
    {6005, "2091~Last Action-Generated Result Set~<@ACTIONRESULT>"},
    {6006, "2091~Name of Application File~<@APPFILENAME>"},
    // Errors
    {6007, "2112~Errors Loop~<@ERRORS>\n" PH "\n</@ERRORS>"},
    {6008, "2112~Error Part~<@ERROR PART=\"" PH "\">"},
    {6009,
     "2112~Basic Error HTML~<P>An error occurred:</P>\n<@ERRORS>\n<P><@ERROR PART=\"number\">: "
     "<@ERROR PART=\"message1\"></P>\n</@ERRORS>"},
    // Variables
    {6010, "2092~Purge Variable~<@PURGE NAME=\"" PH "\" SCOPE=\"\">"},
    {6011, "2092~Purge All Variables in Scope~<@PURGE SCOPE=\"" PH "\">"},
    {6012, "2092~Assign to Variable~<@ASSIGN NAME=\"" PH "\" VALUE=\"\">"},
    {6013, "2092~Value of Variable~<@VAR NAME=\"" PH "\">"},
    {6014, "2092~User Reference~<@USERREFERENCE>"},
    {6015, "2092~User Reference Argument~<@USERREFERENCEARGUMENT>"},
    {6016, "2092~Type (Text/Array) of Variable~<@VARINFO NAME=\"" PH "\" ATTRIBUTE=\"TYPE\">"},
    {6017, "2092~Names of Variables In Scope~<@VARNAMES SCOPE=\"" PH "\">"},
    // Control Structures
    {6018, "2093~Rows Loop~<@ROWS>\n" PH "\n</@ROWS>"},
    {6019, "2093~For Loop~<@FOR START=\"1\" STOP=\"10\" STEP=\"1\">\n" PH "\n</@FOR>"},
    {6020, "2093~If Block~<@IF EXPR=\"\">\n" PH "\n</@IF>"},
    {6021, "2093~If/Else Block~<@IF EXPR=\"\">\n" PH "\n<@ELSE>\n\n</@IF>"},
    {6022, "2093~If/ElseIf/Else Block~<@IF EXPR=\"\">\n" PH "\n<@ELSEIF EXPR=\"\">\n\n<@ELSE>\n\n</@IF>"},
    {6023, "2093~If Empty Block~<@IFEMPTY VALUE=\"\">\n" PH "\n<@ELSE>\n\n</@IF>"},
    {6024, "2093~Simple If~<@IF EXPR=\"\" TRUE=\"" PH "\" FALSE=\"\">"},
    {6025, "2093~Break out of Loop~<@BREAK>"},
    {6026, "2093~Continue Loop~<@CONTINUE>"},
    // Form Field & URL Arguments
    {6027, "2094~Form Field (Single Value)~<@POSTARG NAME=\"" PH "\">"},
    {6028, "2094~URL Argument (Single Value)~<@SEARCHARG NAME=\"" PH "\">"},
    {6029, "2094~Argument (Either Source - Single Value)~<@ARG NAME=\"" PH "\">"},
    {6030, "2094~Form Field (Array of All Values)~<@POSTARG NAME=\"" PH "\" TYPE=\"ARRAY\">"},
    {6031, "2094~URL Argument (Array of All Values)~<@SEARCHARG NAME=\"" PH "\" TYPE=\"ARRAY\">"},
    {6032, "2094~Argument (Either Source - Array of All Values)~<@ARG NAME=\"" PH "\" TYPE=\"ARRAY\">"},
    {6033, "2094~Array of URL Argument Names~<@SEARCHARGNAMES>"},
    {6034, "2094~Array of Form Field Names~<@POSTARGNAMES>"},
    {6035, "2094~Array of Argument Names~<@ARGNAMES>"},
    // String Functions
    {6036, "2095~ASCII Code of Character~<@ASCII CHAR=\"" PH "\">"},
    {6037, "2095~Character of ASCII Code~<@CHAR CODE=\"" PH "\">"},
    {6038, "2095~URL Encode~<@URLENCODE STR=\"" PH "\">"},
    {6039, "2095~Strip All Characters Except~<@KEEP STR=\"" PH "\" CHARS=\"\">"},
    {6040, "2095~Strip Specified Characters~<@OMIT STR=\"" PH "\" CHARS=\"\">"},
    {6041, "2095~Strip Spaces From Beginning~<@TRIM STR=\"" PH "\" LOCATION=\"BEGINNING\">"},
    {6042, "2095~Strip Spaces From End~<@TRIM STR=\"" PH "\" LOCATION=\"END\">"},
    {6043, "2095~Strip Spaces From Beginning & End~<@TRIM STR=\"" PH "\">"},
    {6044, "2095~Change Case to UPPER~<@UPPER STR=\"" PH "\">"},
    {6045, "2095~Change Case to lower~<@LOWER STR=\"" PH "\">"},
    {6046, "2095~Change Case to Word~<@WORDCASE STR=\"" PH "\">"},
    {6047, "2095~Find Position of String within Substring~<@LOCATE STR=\"" PH "\" FIND=\"\">"},
    {6048, "2095~Find Substring Using Regular Expression~<@REGEX EXPR=\"\" STR=\"" PH "\">"},
    {6049, "2095~Replace One String with Another~<@REPLACE STR=\"" PH "\" FIND=\"\" REPLACE=\"\">"},
    {6050, "2095~Last n Characters~<@RIGHT STR=\"" PH "\" NUMCHARS=\"\">"},
    {6051, "2095~First n Characters~<@LEFT STR=\"" PH "\" NUMCHARS=\"\">"},
    {6052, "2095~Substring~<@SUBSTRING STR=\"" PH "\" START=\"\" NUMCHARS=\"\">"},
    {6053, "2095~Length~<@LENGTH STR=\"" PH "\">"},
    {6054, "2095~Split String Into 1-row Array~<@TOKENIZE VALUE=\"" PH "\" CHARS=\",\">"},
    // Data Validation
    {6055, "2106~Valid Date?~<@ISDATE VALUE=\"" PH "\">"},
    {6056, "2106~Valid Time?~<@ISTIME VALUE=\"" PH "\">"},
    {6057, "2106~Valid Timestamp?~<@ISTIMESTAMP VALUE=\"" PH "\">"},
    {6058, "2106~Valid Number?~<@ISNUMBER VALUE=\"" PH "\">"},
    // Date and Time
    {6059, "2107~Current Date~<@CURRENTDATE>"},
    {6060, "2107~Current Time~<@CURRENTTIME>"},
    {6061, "2107~Current Timestamp~<@CURRENTTIMESTAMP>"},
    {6062, "2107~Days Between Dates~<@DATEDIFF DATE1=\"" PH "\" DATE2=\"\">"},
    {6063, "2107~Add/Subtract Days to/from Date~<@DATETOSECS DATE=\"" PH "\"> <@CALC EXPR=\"\">"},
    {6064, "2107~Convert Date to Seconds~<@DATETOSECS DATE=\"" PH "\">"},
    {6065, "2107~Convert Time to Seconds~<@TIMETOSECS TIME=\"" PH "\">"},
    {6066, "2107~Convert Timestamp to Seconds~<@TSTOSECS TS=\"" PH "\">"},
    {6067, "2107~Convert Seconds to Date~<@SECSTODATE SECS=\"" PH "\">"},
    {6068, "2107~Convert Seconds to Time~<@SECSTOTIME SECS=\"" PH "\">"},
    {6069, "2107~Convert Seconds to Timestamp~<@SECSTOTS SECS=\"" PH "\">"},
    {6070, "2107~Convert Local Timestamp to GMT~<@TOGMT TS=\"" PH "\">"},
    {6071, "2107~Convert Local Timestamp to GMT (Use HTTP Format)~<@TOGMT TS=\"" PH "\" FORMAT=\"HTTP\">"},
    // Numeric Functions
    {6072, "2105~Random Number~<@RANDOM HIGH=\"" PH "\">"},
    {6073, "2105~Calculation~<@CALC EXPR=\"" PH "\">"},
    // Meta Tags
    {6074, "2090~Link to Current Application File~<A HREF=\"<@CGI><@APPFILE>?" PH "\"></A>"},
    {6075, "2090~Include File~<@INCLUDE FILE=\"" PH "\">"},
    {6076, "2090~Get URL~<@URL LOCATION=\"" PH "\">"},
    {6077, "2090~Execute JavaScript (Server-side)~<@SCRIPT>\n" PH "\n</@SCRIPT>"},
    {6078,
     "2090~Redirect~<@ASSIGN NAME=\"httpHeader\" SCOPE=\"local\" VALUE=\"HTTP/1.0 302 Found<@CRLF>"
     "Location: " PH "<@CRLF><@CRLF>\">"},
    {6079, "2090~No Cache~<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">"},
    {6080, "2090~Expire Immediately~<META HTTP-EQUIV=\"Expires\" CONTENT=\"0\">"},
    {6081, "2090~HTTP Redirect~<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0; URL=" PH "\">"},
    // Database Output
    {6082, "2108~Rows Loop~<@ROWS>\n" PH "\n</@ROWS>"},
    {6083, "2108~Rows Loop (Push Results)~<@ROWS ARRAY=\"" PH "\">\n\n</@ROWS>"},
    {6084, "2108~Maximum Rows Specified~<@MAXROWS>"},
    {6085, "2108~Number of Rows Retrieved~<@NUMROWS>"},
    {6086, "2108~Number of Columns Retrieved~<@NUMCOLS>"},
    {6087, "2108~Number of Matching Rows~<@TOTALROWS>"},
    {6088, "2108~Starting Row Number~<@STARTROW>"},
    {6089, "2108~Table of All Values~<@VAR NAME=\"resultSet\" ENCODING=\"NONE\" ATABLE=\"1\">"},
    {6090, "2108~Number of Rows Affected by Update or Delete~<@NUMROWS>"},
    // Inside Rows Loop (database output)
    {6091, "2109~Row Number (Relative to Start Row)~<@CURROW>"},
    {6092, "2109~Absolute Row Number~<@ABSROW>"},
    {6093, "2109~Columns Loop~<@COLS>\n" PH "\n</@COLS>"},
    {6094, "2109~Column Value (Named)~<@COLUMN \"" PH "\">"},
    {6095, "2109~Column Value (Numbered)~<@COLUMN NUM=\"" PH "\">"},
    // Inside Columns Loop (database output)
    {6096, "2110~Column Number~<@CURCOL>"},
    {6097, "2110~Column Value~<@COL>"},
    // Arrays
    {6098, "2111~Rows Loop~<@ROWS ARRAY=\"" PH "\">\n\n</@ROWS>"},
    {6099, "2111~Rows Loop (Push Results)~<@ROWS ARRAY=\"" PH "\" PUSH>\n\n</@ROWS>"},
    {6100, "2111~Number of Rows~<@NUMROWS ARRAY=\"" PH "\">"},
    {6101, "2111~Number of Columns~<@NUMCOLS ARRAY=\"" PH "\">"},
    {6102, "2111~Create Array~<@ARRAY ROWS=\"" PH "\" COLS=\"\" VALUE=\"\">"},
    {6103, "2111~Split String Into 1-row Array~<@TOKENIZE VALUE=\"" PH "\" CHARS=\",\">"},
    {6104, "2111~Table of All Values~<@VAR NAME=\"" PH "\" ENCODING=\"NONE\" ATABLE=\"1\">"},
    {6105, "2111~Add Rows to End~<@ADDROWS ARRAY=\"" PH "\" VALUE=\"\">"},
    {6106, "2111~Add Rows to Beginning~<@ADDROWS ARRAY=\"" PH "\" VALUE=\"\" POSITION=\"1\">"},
    {6107, "2111~Delete Row from End~<@DELROWS ARRAY=\"" PH "\">"},
    {6108, "2111~Delete Row from Beginning~<@DELROWS ARRAY=\"" PH "\" POSITION=\"1\">"},
    {6109, "2111~Distinct Rows~<@DISTINCT ARRAY=\"" PH "\">"},
    {6110, "2111~Rows Matching Expression~<@FILTER ARRAY=\"" PH "\" EXPR=\"\">"},
    {6111, "2111~Intersection~<@INTERSECT ARRAY1=\"" PH "\" ARRAY2=\"\">"},
    {6112, "2111~Union~<@UNION ARRAY1=\"" PH "\" ARRAY2=\"\">"},
    {6113, "2111~Sort by column(s)~<@SORT ARRAY=\"" PH "\" COLS=\"1\">"},
    {6114, "2111~Transpose~<@TRANSPOSE ARRAY=\"" PH "\">"},
    // Application File Development
    {6115, "2113~Comment~<@COMMENT>\n" PH "\n</@COMMENT>"},
    {6116, "2113~Debug Message~<@DEBUG>\n" PH "\n</@DEBUG>"},
    {6117, "2113~Elapsed Execution Time~<@TIMER>"},
    {6118, "2113~Server Status~<@DOCS>"},
    {6119, "2113~Variable Names~<@VARNAMES SCOPE=\"" PH "\">"},
    {6120, "2113~Purge Variable~<@PURGE NAME=\"" PH "\" SCOPE=\"\">"},
    {6121, "2113~Purge All Variables in Scope~<@PURGE SCOPE=\"" PH "\">"},
    {6122, "2113~Application File Documentation~<@DOCS>"},
    {6123, "2113~Exclude from Output (But Process Meta Tags)~<@EXCLUDE>\n" PH "\n</@EXCLUDE>"},
    {6124, "2113~Exit from Action's Results~<@EXIT>"},
    {6125, "2113~Comment (Short Form)~<@! \"" PH "\">"},
    // Inside Rows Loop (arrays)
    {6126, "2114~Row Number~<@CURROW>"},
    {6127, "2114~Column Value (Named)~<@COLUMN \"" PH "\">"},
    {6128, "2114~Column Value (Numbered)~<@COLUMN NUM=\"" PH "\">"},
    {6129, "2114~Columns Loop~<@COLS>\n" PH "\n</@COLS>"},
    {6130, "2114~Break out of Loop~<@BREAK>"},
    {6131, "2114~Continue Loop~<@CONTINUE>"},
    // Inside Columns Loop (arrays)
    {6132, "2115~Column Number~<@CURCOL>"},
    {6133, "2115~Column Value~<@COL>"},
    {6134, "2115~Break out of Loop~<@BREAK>"},
    {6135, "2115~Continue Loop~<@CONTINUE>"},
    // HTML
    {6136,
     "2116~Page Template~<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n"
     "<TITLE>" PH "</TITLE>\n</HEAD>\n<BODY>\n\n</BODY>\n</HTML>"},
    {6137, "2116~Hyperlink~<A HREF=\"\">" PH "</A>"},
    {6138, "2116~Image~<IMG SRC=\"" PH "\" ALT=\"\">"},
    {6139, "2116~Comment~<!-- " PH " -->"},
    // Forms
    {6140, "2117~Form Template~<FORM ACTION=\"<@CGI><@APPFILE>\" METHOD=\"POST\">\n" PH "\n</FORM>"},
    {6141,
     "2117~Form Tempate (File Submission)~<FORM ACTION=\"<@CGI><@APPFILE>\" METHOD=\"POST\" "
     "ENCTYPE=\"multipart/form-data\">\n" PH "\n</FORM>"},
    {6142, "2117~File Submission Field~<INPUT TYPE=\"FILE\" NAME=\"" PH "\">"},
    {6143, "2117~Text Field~<INPUT TYPE=\"TEXT\" NAME=\"" PH "\" VALUE=\"\" SIZE=\"20\">"},
    {6144, "2117~Password Field~<INPUT TYPE=\"PASSWORD\" NAME=\"" PH "\" SIZE=\"20\">"},
    {6145, "2117~Text Area~<TEXTAREA NAME=\"" PH "\" ROWS=\"4\" COLS=\"40\"></TEXTAREA>"},
    {6146, "2117~Hidden Field~<INPUT TYPE=\"HIDDEN\" NAME=\"" PH "\" VALUE=\"\">"},
    {6147, "2117~Radio Button (Selected)~<INPUT TYPE=\"RADIO\" NAME=\"" PH "\" VALUE=\"\" CHECKED>"},
    {6148, "2117~Radio Button (Not Selected)~<INPUT TYPE=\"RADIO\" NAME=\"" PH "\" VALUE=\"\">"},
    {6149, "2117~Checkbox (Checked)~<INPUT TYPE=\"CHECKBOX\" NAME=\"" PH "\" VALUE=\"\" CHECKED>"},
    {6150, "2117~Checkbox (Unchecked)~<INPUT TYPE=\"CHECKBOX\" NAME=\"" PH "\" VALUE=\"\">"},
    {6151, "2117~List Box (Single Selection)~<SELECT NAME=\"" PH "\" SIZE=\"4\">\n</SELECT>"},
    {6152, "2117~List Box (Multi-select)~<SELECT NAME=\"" PH "\" SIZE=\"4\" MULTIPLE>\n</SELECT>"},
    {6153, "2117~List - Drop-down~<SELECT NAME=\"" PH "\">\n</SELECT>"},
    {6154, "2117~List Option (Not Selected)~<OPTION VALUE=\"\">" PH},
    {6155, "2117~List Option (Selected)~<OPTION VALUE=\"\" SELECTED>" PH},
    {6156, "2117~Button - Submit~<INPUT TYPE=\"SUBMIT\" NAME=\"\" VALUE=\"" PH "\">"},
    {6157, "2117~Button - Image~<INPUT TYPE=\"IMAGE\" NAME=\"\" SRC=\"" PH "\">"},
    {6158, "2117~Button - Reset~<INPUT TYPE=\"RESET\" VALUE=\"" PH "\">"},
    {6159, "2117~Button - Script~<INPUT TYPE=\"BUTTON\" VALUE=\"" PH "\" ONCLICK=\"\">"},
    // Tables
    {6160, "2118~Table~<TABLE BORDER=\"1\">\n<TR>\n<TD>" PH "</TD>\n</TR>\n</TABLE>"},
    {6161, "2118~Heading Cell~<TH>" PH "</TH>"},
    {6162, "2118~Row~<TR>\n" PH "\n</TR>"},
    {6163, "2118~Cell~<TD>" PH "</TD>"},
    {6164, "2118~Caption~<CAPTION>" PH "</CAPTION>"},
    // XML
    {6165, "2132~XML Header~<?xml version=\"1.0\"?>"},
    // Channel Definition
    {6166, "2133~Cursor Hint~<LOGO HREF=\"" PH "\" STYLE=\"ICON\"/>"},
    {6167, "2133~Install Channel~<A HREF=\"" PH "\">Add this channel</A>"},
    {6168, "2133~Schedule~<SCHEDULE>\n<INTERVALTIME DAY=\"" PH "\"/>\n</SCHEDULE>"},
    // Formatted Lists
    {6169, "2121~Ordered List~<OL>\n<LI>" PH "\n</OL>"},
    {6170, "2121~Unordered List~<UL>\n<LI>" PH "\n</UL>"},
    {6171, "2121~List Item~<LI>" PH},
    {6172, "2121~Definition List~<DL>\n<DT>" PH "\n<DD>\n</DL>"},
    {6173, "2121~Definition Term~<DT>" PH},
    {6174, "2121~Definition~<DD>" PH},
    // Server-Side
    {6175, "2123~Get Vessa Variable (Scoped)~server.getVariable('" PH "', 'user');"},
    {6176, "2123~Get Vessa Variable (Default scope)~server.getVariable('" PH "');"},
    {6177, "2123~Set Vessa Variable (Scoped)~server.setVariable('" PH "', '', 'user');"},
    {6178, "2123~Set Vessa Variable (Default Scope)~server.setVariable('" PH "', '');"},
    {6179, "2123~Vessa JavaScript Arrays Sample~<@SCRIPT>\nvar rows = server.getVariable('" PH "');\n"
           "for (var i = 1; i < rows.length; i++) {\n\tserver.write(rows[i][1]);\n}\n</@SCRIPT>"},
    // JavaScript
    {6180,
     "2122~Client-Side Validation Functions~<SCRIPT LANGUAGE=\"JavaScript\">\n<!--\n"
     "function isEmpty(field) {\n\treturn field.value == \"\";\n}\n"
     "function isNumber(field) {\n\treturn !isNaN(parseFloat(field.value));\n}\n// -->\n</SCRIPT>"},
    {6181,
     "2122~Client-Side Validation Demo Page~<HTML>\n<HEAD>\n<TITLE>Validation</TITLE>\n"
     "<SCRIPT LANGUAGE=\"JavaScript\">\n<!--\nfunction check(form) {\n"
     "\tif (form." PH ".value == \"\") {\n\t\talert(\"Please fill in the field.\");\n\t\treturn false;\n"
     "\t}\n\treturn true;\n}\n// -->\n</SCRIPT>\n</HEAD>\n<BODY>\n"
     "<FORM ACTION=\"<@CGI><@APPFILE>\" METHOD=\"POST\" ONSUBMIT=\"return check(this)\">\n"
     "<INPUT TYPE=\"SUBMIT\">\n</FORM>\n</BODY>\n</HTML>"},
    // Presentation
    {6182, "2119~Horizontal Rule~<HR>"},
    {6183, "2119~Heading 1~<H1>" PH "</H1>"},
    {6184, "2119~Heading 2~<H2>" PH "</H2>"},
    {6185, "2119~Heading 3~<H3>" PH "</H3>"},
    {6186, "2119~Heading 4~<H4>" PH "</H4>"},
    {6187, "2119~Heading 5~<H5>" PH "</H5>"},
    {6188, "2119~Heading 6~<H6>" PH "</H6>"},
    {6189, "2119~Center~<CENTER>" PH "</CENTER>"},
    {6190, "2119~Font~<FONT FACE=\"\" SIZE=\"\">" PH "</FONT>"},
    {6191, "2119~Address~<ADDRESS>" PH "</ADDRESS>"},
    {6192, "2119~Blockquote~<BLOCKQUOTE>" PH "</BLOCKQUOTE>"},
    {6193, "2119~Paragraph~<P>" PH "</P>"},
    {6194, "2119~Line Break~<BR>"},
    {6195, "2119~Preformatted Text~<PRE>" PH "</PRE>"},
    // Text Markup
    {6196, "2120~Italic~<I>" PH "</I>"},
    {6197, "2120~Emphasis~<EM>" PH "</EM>"},
    {6198, "2120~Bold~<B>" PH "</B>"},
    {6199, "2120~Bigger~<BIG>" PH "</BIG>"},
    {6200, "2120~Smaller~<SMALL>" PH "</SMALL>"},
    {6201, "2120~Strike-through~<STRIKE>" PH "</STRIKE>"},
    {6202, "2120~Underline~<U>" PH "</U>"},
    {6203, "2120~Monospaced Typeface~<TT>" PH "</TT>"},
    {6204, "2120~Superscript~<SUP>" PH "</SUP>"},
    {6205, "2120~Subscript~<SUB>" PH "</SUB>"},
    {6206, "2120~Strong~<STRONG>" PH "</STRONG>"},
    {6207, "2120~Citation~<CITE>" PH "</CITE>"},
    {6208, "2120~Code~<CODE>" PH "</CODE>"},
    {6209, "2120~Sample~<SAMP>" PH "</SAMP>"},
    {6210, "2120~Variable~<VAR>" PH "</VAR>"},
    {6211, "2120~Keyboard~<KBD>" PH "</KBD>"},
    {6212, "2120~Definition~<DFN>" PH "</DFN>"},
    // Charts
    {6213, "2134~Bar Graph~<@INCLUDE FILE=\"charts/bar.inc\" DATA=\"" PH "\">"},
    {6214, "2134~Horizontal Bar Graph~<@INCLUDE FILE=\"charts/hbar.inc\" DATA=\"" PH "\">"},
    {6215, "2134~Stacked Bar Graph~<@INCLUDE FILE=\"charts/stackedbar.inc\" DATA=\"" PH "\">"},
    {6216, "2134~Horizontal Stacked Bar Graph~<@INCLUDE FILE=\"charts/hstackedbar.inc\" DATA=\"" PH "\">"},
    {6217, "2134~Line Graph~<@INCLUDE FILE=\"charts/line.inc\" DATA=\"" PH "\">"},
    {6218, "2134~Line-Bar Combo Graph~<@INCLUDE FILE=\"charts/linebar.inc\" DATA=\"" PH "\">"},
    {6219, "2134~Line-Stacked Bar Combo Graph~<@INCLUDE FILE=\"charts/linestackedbar.inc\" DATA=\"" PH "\">"},
    {6220, "2134~Area Graph~<@INCLUDE FILE=\"charts/area.inc\" DATA=\"" PH "\">"},
    {6221, "2134~X-Y Line Graph~<@INCLUDE FILE=\"charts/xyline.inc\" DATA=\"" PH "\">"},
    {6222, "2134~X-Y Scatter Graph~<@INCLUDE FILE=\"charts/xyscatter.inc\" DATA=\"" PH "\">"},
    {6223, "2134~Time Line Graph~<@INCLUDE FILE=\"charts/timeline.inc\" DATA=\"" PH "\">"},
    {6224, "2134~High-Low Graph~<@INCLUDE FILE=\"charts/highlow.inc\" DATA=\"" PH "\">"},
    {6225, "2134~High-Low Open-Close Graph~<@INCLUDE FILE=\"charts/highlowopenclose.inc\" DATA=\"" PH "\">"},
    {6226, "2134~Pie Graph~<@INCLUDE FILE=\"charts/pie.inc\" DATA=\"" PH "\">"},

    // New Record Builder templates.
    {6300, "0~Form Footer~</BODY>\n</HTML>"},
    {6301,
     "0~Form Header~<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n"
     "<TITLE>New Record</TITLE>\n</HEAD>\n<BODY>"},
    {6302,
     "0~New Record Response~<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n"
     "<TITLE>Record Added</TITLE>\n</HEAD>\n<BODY>\n<H1>Record Added</H1>\n"
     "<P>The record was added successfully.</P>\n"
     "<P><A HREF=\"<@CGI><@APPFILE>?<@UserReferenceArgument>\">Add another record</A></P>\n"
     "</BODY>\n</HTML>"},
    // Search Builder templates.
    {6400,
     "0~Delete Response~<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n"
     "<TITLE>Record Deleted</TITLE>\n</HEAD>\n<BODY>\n<H1>Record Deleted</H1>\n"
     "<P>The record was deleted successfully.</P>\n<P>" SEARCH_AGAIN "</P>\n</BODY>\n</HTML>"},
    {6401, "0~Form Footer~</BODY>\n</HTML>"},
    {6402,
     "0~Form Header~<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n"
     "<TITLE>Search</TITLE>\n</HEAD>\n<BODY>"},
    {6403,
     "0~No Matches~<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n"
     "<TITLE>No Matching Records</TITLE>\n</HEAD>\n<BODY>\n<H1>No Matching Records</H1>\n"
     "<P>No records match your search criteria.</P>\n<P>" SEARCH_AGAIN "</P>\n</BODY>\n</HTML>"},
    {6404,
     "0~Next/Previous Buttons~<@IF EXPR=\"<@MAXROWS> > 0\"><@IF EXPR=\"<@NUMROWS> > 0\">\r\n"
     "<@ASSIGN NAME=\"_hiddenArgs\" SCOPE=\"local\" VALUE=\"<@ROWS ARRAY='<@ARGNAMES>'>\r\n"
     "<@IF EXPR='<@LEFT STR=\"<@COL NUM=1>\" NUMCHARS=1> != \"_\"'>\r\n"
     "<@ASSIGN NAME='_argName' SCOPE='local' VALUE='<@COL NUM=1>'>\r\n"
     "<@IF EXPR='\"<@COL NUM=2>\" = \"post\"'><@ASSIGN NAME='_argValues' SCOPE='local' "
     "VALUE='<@POSTARG NAME=\"<@VAR NAME=_argName SCOPE=local>\" TYPE=ARRAY>'>\r\n"
     "<@ELSE><@ASSIGN NAME='_argValues' SCOPE='local' "
     "VALUE='<@SEARCHARG NAME=\"<@VAR NAME=_argName SCOPE=local>\" TYPE=ARRAY>'>\r\n"
     "</@IF>\r\n"
     "<@ROWS ARRAY='_argValues' SCOPE='local'><INPUT TYPE=HIDDEN "
     "NAME='<@VAR NAME=_argName SCOPE=local ENCODING=HTML>' VALUE='<@COL NUM=1 ENCODING=HTML>'>\r\n"
     "</@ROWS>\r\n"
     "</@IF>\r\n"
     "</@ROWS>\">\r\n"
     "<TABLE BORDER=\"0\">\r\n<TR>\r\n"
     "<@IF EXPR=\"<@STARTROW> != 1\">\r\n"
     "<@ASSIGN NAME=\"_prevStart\" SCOPE=\"local\" VALUE=\"<@CALC EXPR='<@STARTROW> - <@MAXROWS>'>\">\r\n"
     "<@IF EXPR=\"<@VAR NAME=_prevStart SCOPE=local> < 1\">"
     "<@ASSIGN NAME=\"_prevStart\" SCOPE=\"local\" VALUE=\"1\"></@IF>\r\n"
     "<TD><FORM ACTION=\"<@CGI><@APPFILE>?_function=list&_start=<@VAR NAME=_prevStart SCOPE=local>&"
     "<@UserReferenceArgument>\" METHOD=\"POST\">\r\n"
     "<@VAR NAME=\"_hiddenArgs\" SCOPE=\"local\" ENCODING=\"NONE\">\r\n"
     "<INPUT TYPE=\"SUBMIT\" VALUE=\"Previous <@MAXROWS> Matches\">\r\n"
     "</FORM></TD>\r\n"
     "</@IF>\r\n"
     "<@IF EXPR=\"<@CALC EXPR='<@STARTROW> + <@NUMROWS> - 1'> < <@TOTALROWS>\">\r\n"
     "<@ASSIGN NAME=\"_nextStart\" SCOPE=\"local\" VALUE=\"<@CALC EXPR='<@STARTROW> + <@MAXROWS>'>\">\r\n"
     "<@ASSIGN NAME=\"_nextCount\" SCOPE=\"local\" "
     "VALUE=\"<@CALC EXPR='<@TOTALROWS> - <@VAR NAME=_nextStart SCOPE=local> + 1'>\">\r\n"
     "<@IF EXPR=\"<@VAR NAME=_nextCount SCOPE=local> > <@MAXROWS>\">"
     "<@ASSIGN NAME=\"_nextCount\" SCOPE=\"local\" VALUE=\"<@MAXROWS>\"></@IF>\r\n"
     "<TD><FORM ACTION=\"<@CGI><@APPFILE>?_function=list&_start=<@VAR NAME=_nextStart SCOPE=local>&"
     "<@UserReferenceArgument>\" METHOD=\"POST\">\r\n"
     "<@VAR NAME=\"_hiddenArgs\" SCOPE=\"local\" ENCODING=\"NONE\">\r\n"
     "<INPUT TYPE=\"SUBMIT\" VALUE=\"Next <@VAR NAME=_nextCount SCOPE=local> Matches\">\r\n"
     "</FORM></TD>\r\n"
     "</@IF>\r\n"
     "</TR>\r\n</TABLE>\r\n"
     "</@IF></@IF>"},
    {6405,
     "0~Record Detail Header~<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n"
     "<HEAD>\n<TITLE>Record Detail</TITLE>\n</HEAD>\n<BODY>"},
    {6406, "0~Record Detail Footer~<P>" SEARCH_AGAIN "</P>\n</BODY>\n</HTML>"},
    {6407, "0~Record List Footer~</BODY>\n</HTML>"},
    {6408,
     "0~Record List Header~<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n<HTML>\r\n"
     "<HEAD>\r\n<TITLE>Matching Records</TITLE>\r\n</HEAD>\r\n<BODY>\r\n"
     "<@IF EXPR=\"<@TOTALROWS> = -1\">"
     "<@ASSIGN NAME=\"_matches\" SCOPE=\"local\" VALUE=\"<@NUMROWS>\">"
     "<@ELSE><@ASSIGN NAME=\"_matches\" SCOPE=\"local\" VALUE=\"<@TOTALROWS>\"></@IF>\r\n"
     "<P><@IF EXPR=\"<@VAR NAME=_matches> = 1\">There is 1 record that matches"
     "<@ELSE>There are <@VAR NAME=_matches> records that match</@IF> your search criteria."
     "<@IF EXPR=\"<@NUMROWS> = 0\"> No records are shown: there is no record <@STARTROW>."
     "<@ELSEIF EXPR=\"<@MAXROWS> > 1\"> Records <@STARTROW> to "
     "<@CALC EXPR='<@STARTROW> + <@NUMROWS> - 1'> are shown.</@IF></P>"},
    {6409,
     "0~Update Response~<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n"
     "<TITLE>Record Updated</TITLE>\n</HEAD>\n<BODY>\n<H1>Record Updated</H1>\n"
     "<P>The record was updated successfully.</P>\n<P>" SEARCH_AGAIN "</P>\n</BODY>\n</HTML>"},
};

#undef SEARCH_AGAIN
#undef PH

}  // namespace

// Looks the id up by binary search; with 240 rows that takes about eight comparisons. The result
// is the whole string of the row, category and name included, so the caller still has to divide it
// at the tildes to get the body. The pointer leads to static storage: the caller must neither free
// nor change it, and it stays valid after the call. An id without a row gives null, which the
// caller has to test before reading. The table and its row type are private to this source, which
// makes this function the way in from outside.
const char* FindSnippetResource(int32_t id) {
    // Finds the first row whose id is not less than the one asked for, which is not yet a proof
    // that the id exists: 6250 lands on the row of 6300. The comparison takes the row first and
    // the bare number second, because lower_bound passes them in that order, and so no dummy row
    // has to be built for the key. The search relies on the rows being sorted. A row out of place
    // raises no error here, but it can make its own id or others come back as unknown.
    const auto found =
        std::lower_bound(std::begin(kSnippets), std::end(kSnippets), id,
                         [](const SnippetResource& entry, int32_t key) { return entry.id < key; });
    // The test against the end has to come first, since an id above the last one, such as 6500,
    // leaves the search past the table, where there is no row to read. The second test tells a hit
    // from a near miss: 6302 stops on its own row and gives its text, while 6303 stops on 6400,
    // the next higher id, and gives null.
    return found != std::end(kSnippets) && found->id == id ? found->text : nullptr;
}
