// Every subsystem's resource tables together, as the running program holds them: an id names one text,
// one menu and one dialog, whichever tables define it, and every menu and toolbar command has a text.

#include "actions/resources/ActionIds.h"
#include "browser/resources/BrowserIds.h"
#include "browser/resources/SQLQueryIds.h"
#include "builders/resources/BuilderIds.h"
#include "controls/resources/ControlIds.h"
#include "editors/resources/EditorIds.h"
#include "platform/resources/FrameworkIds.h"
#include "projects/resources/ProjectIds.h"
#include "projects/resources/SnippetIds.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"

#include <gtest/gtest.h>

namespace {

TEST(ResourceTables, EveryIdOfEveryTableNamesOneThing) {
    for (void (*registerTables)() :
         {RegisterFrameworkResources, RegisterShellResources, RegisterAppResources, RegisterAppFileResources,
          RegisterFrameCommandResources, RegisterContextMenus, RegisterControlResources, RegisterActionResources,
          RegisterBuilderResources, RegisterSearchBuilderResources, RegisterBrowserResources,
          RegisterSQLQueryResources, RegisterEditorResources, RegisterProjectResources,
          RegisterSnippetResources})
        registerTables();
    const QStringList problems = Resources::Instance().Problems();
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    // The question asked before the SQL Query window closes on pending changes is its own text.
    EXPECT_NE(LoadResourceString(SQLQueryIds::IDS_ASK_END_WORK),
              LoadResourceString(FrameCommandIds::IDS_HELP_FAILED));
}

}  // namespace
