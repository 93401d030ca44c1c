#pragma once

// Private window messages: windows and controls talk to each other with numbered messages that travel
// up the parent chain. A window answers them by implementing IMessageHandler. Sending calls the handler at
// once; posting queues the message as an event (a receiver deleted before delivery drops it).

#include <cstdint>

class QObject;
class QWidget;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr uint32_t WM_USER = 0x0400;

// Every private message has a number of its own and one meaning: a message that reaches a window which
// answers another one under the same number would be read as that other one.
constexpr uint32_t WM_APPLY_EDITABLE_STATE = WM_USER + 787;
constexpr uint32_t WM_TREE_ITEMS_DROP = WM_USER + 1000;
constexpr uint32_t WM_COLUMNS_DROP = WM_USER + 1001;
constexpr uint32_t WM_RESIZE_SEARCH_FRAME = WM_USER + 1003;
constexpr uint32_t WM_DELETE_SELECTION = WM_USER + 1005;
constexpr uint32_t WM_CELL_COMBO_APPLY = WM_USER + 1006;
constexpr uint32_t WM_ACTION_TABLE_CHANGED = WM_USER + 1009;
constexpr uint32_t WM_SHEET_RELAYOUT = WM_USER + 1010;
constexpr uint32_t WM_DRAG_OVER_POINT = WM_USER + 1011;
constexpr uint32_t WM_DRAG_LEAVE = WM_USER + 1012;
constexpr uint32_t WM_RESULTS_PAGE_REFRESH = WM_USER + 1013;
constexpr uint32_t WM_OPEN_SELECTED_ACTION = WM_USER + 1014;
constexpr uint32_t WM_FIX_CONJUNCTIONS = WM_USER + 1015;
constexpr uint32_t WM_CELL_EDITOR_EVENT = WM_USER + 1016;
constexpr uint32_t WM_DOC_MODIFIED = WM_USER + 1017;
constexpr uint32_t WM_BEGIN_RENAME = WM_USER + 1019;
constexpr uint32_t WM_QUERY_EDITABLE = WM_USER + 1022;
constexpr uint32_t WM_TREE_DRAG_ENTER = WM_USER + 1023;
constexpr uint32_t WM_TREE_DRAG_LEAVE = WM_USER + 1024;
constexpr uint32_t WM_DRAG_AUTOSCROLL = WM_USER + 1025;
constexpr uint32_t WM_TREE_DRAG_SCROLL = WM_USER + 1026;
constexpr uint32_t WM_REPOSITION_CELL_EDITOR = WM_USER + 1027;
constexpr uint32_t WM_GREY_ITEM_REFUSED = WM_USER + 1030;
constexpr uint32_t WM_COMBO_ITEM_CHOSEN = WM_USER + 1031;
constexpr uint32_t WM_TREE_DROP = WM_USER + 1032;
constexpr uint32_t WM_QUERY_OWN_PROPERTIES = WM_USER + 1033;
constexpr uint32_t WM_ASSIGN_EDITOR_DONE = WM_USER + 1034;
constexpr uint32_t WM_ASSIGN_ROWS_DROP = WM_USER + 1035;
constexpr uint32_t WM_TAB_SWITCHED = WM_USER + 1036;  // the tab window's notice to its parent: wParam = tab
constexpr uint32_t WM_CHECK_TOGGLED = WM_USER + 1999;
// A control's notification to its parent: wParam its control id, lParam the address of its notice.
constexpr uint32_t WM_NOTIFY = 0x004E;

// Implemented by windows that answer private messages.
class IMessageHandler {
  public:
    virtual ~IMessageHandler() = default;
    // Returns true when the message was handled; answer then holds the result (0 unless set).
    virtual bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) = 0;
};

// The program's main window, where the walks up the parent chain stop. None until one is set.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// Delivers the message to the window now; 0 when the window does not handle it (or is null).
LRESULT SendWindowMessage(QObject* window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message for the window; it is handled after the current event, or dropped when the window
// is deleted first.
void PostWindowMessage(QObject* window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);

// Sends to the window, then to each parent, until one answers exactly 1 or the main window has been asked;
// returns that last answer, or 0 when the top of the chain answered anything but 1 (and for null).
LRESULT SendToParents(QWidget* window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Posts to the window and to every parent up to and including the main window.
void PostToParents(QWidget* window, uint32_t message, WPARAM wParam, LPARAM lParam);
