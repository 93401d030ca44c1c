/*
 * Connects each action type with the window that edits it. One constant table pairs an editor
 * template and an action type with a function that makes the window, and the functions below
 * expose that table, install its factories or clear them. Installing creates no window: a factory
 * runs only when its template asks for a view, so installation has to come before the first action
 * is opened.
 */
#include "app/ActionEditors.h"

#include "actions/AssignActionWindow.h"
#include "actions/BranchActionWindow.h"
#include "actions/CustomSQLActionWindow.h"
#include "actions/DeleteActionWindow.h"
#include "actions/EmailActionWindow.h"
#include "actions/ExternalActionWindow.h"
#include "actions/FileActionWindow.h"
#include "actions/ForLoopActionWindow.h"
#include "actions/IfElseActionWindow.h"
#include "actions/InsertActionWindow.h"
#include "actions/ScriptActionWindow.h"
#include "actions/SearchActionWindow.h"
#include "actions/TransactionActionWindows.h"
#include "actions/UpdateActionWindow.h"
#include "actions/WhileLoopActionWindow.h"
#include "shell/DocTemplates.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"

namespace {

using namespace AppIds;

// A constructor has no address that a table could hold, so each instance of this template wraps
// one in a plain function. The window class needs a default constructor and must derive from View.
template <class Window>
View* Make() {
    // The new window is handed out as a bare pointer, so whoever calls the factory takes charge of
    // it.
    return new Window;
}

constexpr ActionEditor kActionEditors[] = {
    {IDR_ASSIGN_ACTION, action_type::kAssign, Make<CAssignActionWindow>},
    {IDR_BRANCH_ACTION, action_type::kBranch, Make<CBranchActionWindow>},
    {IDR_BEGIN_TRANSACTION_ACTION, action_type::kBeginTransaction, Make<CBeginTransActionWindow>},
    {IDR_END_TRANSACTION_ACTION, action_type::kEndTransaction, Make<CEndTransActionWindow>},
    {IDR_EXTERNAL_ACTION, action_type::kExternal, Make<CExternalActionWindow>},
    {IDR_FILE_ACTION, action_type::kFile, Make<CFileActionWindow>},
    {IDR_FOR_LOOP_ACTION, action_type::kForLoop, Make<CForLoopActionWindow>},
    {IDR_IF_ELSE_ACTION, action_type::kIf, Make<CIfElseActionWindow>},
    {IDR_MAIL_ACTION, action_type::kMail, Make<CTEmailActionWindow>},
    {IDR_SCRIPT_ACTION, action_type::kScript, Make<CScriptActionWindow>},
    {IDR_WHILE_LOOP_ACTION, action_type::kWhileLoop, Make<CWhileLoopActionWindow>},
    {IDR_DELETE_ACTION, action_type::kDelete, Make<CDeleteActionWindow>},
    {IDR_INSERT_ACTION, action_type::kInsert, Make<CInsertActionWindow>},
    {IDR_UPDATE_ACTION, action_type::kUpdate, Make<CUpdateActionWindow>},
    {IDR_SEARCH_ACTION, action_type::kSearch, Make<CSearchActionWindow>},
    {IDR_DIRECT_DBMS_ACTION, action_type::kDirectDbms, Make<CCustomSQLActionWindow>},
};

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run.
std::span<const ActionEditor> ActionEditors() {
    return kActionEditors;
}

void InstallActionEditors() {
    for (const ActionEditor& editor : kActionEditors)
        SetActionWindowViewFactory(editor.editorTemplate, editor.make);
}

// Walks the same table as the installation and gives each template an empty factory, so a row
// added to the table is covered by both.
void RemoveActionEditors() {
    for (const ActionEditor& editor : kActionEditors) SetActionWindowViewFactory(editor.editorTemplate, {});
}
