/*
 * Supplies the icons of the palette tools and attribute pages from compiled-in XPM images, and
 * paints the program's own icon in code. A constant table pairs command ids with images; the first
 * request turns it into a map of icons, which both the single lookup and the pass over all
 * commands then read. The program icon stands apart from that map and is painted anew on each
 * call.
 */
#include "shell/resources/AppIcons.h"

#include "platform/CommandActions.h"
#include "platform/DeferredIcon.h"
#include "platform/XpmImage.h"
#include "shell/resources/AppIds.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <map>

#include "shell/resources/icons/action_assign.xpm"
#include "shell/resources/icons/action_begin_transaction.xpm"
#include "shell/resources/icons/action_branch.xpm"
#include "shell/resources/icons/action_break.xpm"
#include "shell/resources/icons/action_delete.xpm"
#include "shell/resources/icons/action_direct_dbms.xpm"
#include "shell/resources/icons/action_else.xpm"
#include "shell/resources/icons/action_else_if.xpm"
#include "shell/resources/icons/action_end_transaction.xpm"
#include "shell/resources/icons/action_external.xpm"
#include "shell/resources/icons/action_file.xpm"
#include "shell/resources/icons/action_for_loop.xpm"
#include "shell/resources/icons/action_group.xpm"
#include "shell/resources/icons/action_if.xpm"
#include "shell/resources/icons/action_insert.xpm"
#include "shell/resources/icons/action_mail.xpm"
#include "shell/resources/icons/action_new_record_builder.xpm"
#include "shell/resources/icons/action_results.xpm"
#include "shell/resources/icons/action_return.xpm"
#include "shell/resources/icons/action_script.xpm"
#include "shell/resources/icons/action_search.xpm"
#include "shell/resources/icons/action_search_builder.xpm"
#include "shell/resources/icons/action_update.xpm"
#include "shell/resources/icons/action_while_loop.xpm"
#include "shell/resources/icons/attribute_error_html.xpm"
#include "shell/resources/icons/attribute_no_results_html.xpm"
#include "shell/resources/icons/attribute_results_html.xpm"
#include "shell/resources/icons/tool_select.xpm"

namespace {

using namespace AppIds;

// In the table below, the offset from ID_TOOL_SELECT is the action type: type 3 gives 32820 + 3 =
// 32823, the update tool, and type 24 gives 32844, which is ID_TOOL_LAST. A tool out of step would
// show another action's picture.
struct IconImage {
    ResourceId command;
    const char* const* xpm;
};

// The palette's tools in type order after the selection tool, then the attribute pages.
const IconImage kImages[] = {
    {ID_TOOL_SELECT, tool_select_xpm},
    {ID_TOOL_SELECT + 1, action_search_xpm},
    {ID_TOOL_SELECT + 2, action_insert_xpm},
    {ID_TOOL_SELECT + 3, action_update_xpm},
    {ID_TOOL_SELECT + 4, action_delete_xpm},
    {ID_TOOL_SELECT + 5, action_direct_dbms_xpm},
    {ID_TOOL_SELECT + 6, action_begin_transaction_xpm},
    {ID_TOOL_SELECT + 7, action_end_transaction_xpm},
    {ID_TOOL_SELECT + 8, action_results_xpm},
    {ID_TOOL_SELECT + 9, action_mail_xpm},
    {ID_TOOL_SELECT + 10, action_file_xpm},
    {ID_TOOL_SELECT + 11, action_script_xpm},
    {ID_TOOL_SELECT + 12, action_external_xpm},
    {ID_TOOL_SELECT + 13, action_assign_xpm},
    {ID_TOOL_SELECT + 14, action_group_xpm},
    {ID_TOOL_SELECT + 15, action_if_xpm},
    {ID_TOOL_SELECT + 16, action_else_if_xpm},
    {ID_TOOL_SELECT + 17, action_else_xpm},
    {ID_TOOL_SELECT + 18, action_while_loop_xpm},
    {ID_TOOL_SELECT + 19, action_for_loop_xpm},
    {ID_TOOL_SELECT + 20, action_break_xpm},
    {ID_TOOL_SELECT + 21, action_branch_xpm},
    {ID_TOOL_SELECT + 22, action_return_xpm},
    {ID_TOOL_SELECT + 23, action_search_builder_xpm},
    {ID_TOOL_SELECT + 24, action_new_record_builder_xpm},
    {ID_RESULTS_HTML, attribute_results_html_xpm},
    {ID_NO_RESULTS_HTML, attribute_no_results_html_xpm},
    {ID_ERROR_HTML, attribute_error_html_xpm},
};

// One icon per command, its image decoded when first drawn, so that an icon drawn ahead is drawn for
// everything that shows it.
const std::map<ResourceId, QIcon>& Icons() {
    // Built on the first call and kept until the program ends; C++ runs this initialisation once
    // even if threads race for it. The lambda lets the finished map be const.
    static const std::map<ResourceId, QIcon> icons = [] {
        std::map<ResourceId, QIcon> made;
        // Where an id stands in the table twice, emplace keeps the first row and drops the later
        // one.
        for (const IconImage& image : kImages)
            made.emplace(image.command, DeferredIcon([xpm = image.xpm] {
                             // The lambda holds a copy of the pointer and may run long after this
                             // loop; the XPM arrays it points to last as long as the program.
                             return QIcon(QPixmap::fromImage(ReadXpmImage(xpm)));
                         }));
        return made;
    }();
    return icons;
}

}  // namespace

// The returned QIcon is a cheap copy that shares its data with the map's entry, so asking
// repeatedly does not decode the image again.
QIcon AppIcon(ResourceId command) {
    auto found = Icons().find(command);
    return found == Icons().end() ? QIcon() : found->second;
}

// Every table row is visited and the action is used without a null check, so each id in the table
// must have an action in the given commands before this runs.
void ApplyAppIcons(CommandActions& commands) {
    for (const auto& [command, icon] : Icons()) commands.Action(command)->setIcon(icon);
}

// Needs a running GUI application, as QPixmap does.
QIcon ProgramIcon() {
    QPixmap pixmap(32, 32);
    // A new pixmap's contents are undefined; without this fill the corners outside the rounded
    // square could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0x9f));
    // With no pen set, the square spans 1 to 31 on both axes, leaving a clear pixel at each edge.
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    // The pen is 4 wide with round caps and joins, so the V through these points reaches 2 pixels
    // past them, from 6 to 26 on both axes, and stays inside the square. A polyline is not filled,
    // so the blue brush still set has no effect on it.
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygon({QPoint(8, 8), QPoint(16, 24), QPoint(24, 8)}));
    return QIcon(pixmap);
}
