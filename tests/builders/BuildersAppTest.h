/*
 * Wraps the program's start and end with what the builders need. SetUp installs the view and
 * window factories first, then lets StartedAppTest start the program, and registers the file and
 * action resources last. TearDown runs the other way round: the program ends while the factories
 * are still in place, and only then are they emptied, so that no later test inherits them.
 */
#pragma once

// The program with both builders registered for their templates and application files opening in their
// actions window, for the tests that open builders of either kind.

#include "BuilderTestSupport.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionsWindow.h"
#include "actions/resources/ActionIds.h"
#include "builders/RecordBuilderChildWnd.h"
#include "builders/RecordBuilderDocument.h"
#include "builders/RecordBuilderWindow.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderChildWnd.h"
#include "builders/SearchBuilderView.h"
#include "shell/DocTemplates.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

class BuildersAppTest : public StartedAppTest {
  protected:
    void SetUp() override {
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        // Each template takes three factories, in the order document, child frame, view.
        SetBuilderWindowFactories(
            AppIds::IDR_SEARCH_BUILDER, [] { return new TSearchBuilder; },
            [] { return new CMDIChildSearchBuilderWnd; }, [] { return new CSearchBuilderView; });
        SetBuilderWindowFactories(
            AppIds::IDR_RECORD_BUILDER, [] { return new CRecordBuilderDocument; },
            [] { return new CRecordChildWnd; }, [] { return new CRecordBuilderWindow; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
        RegisterActionResources();
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        // Empty factories replace the lambdas under the same two ids that SetUp used.
        SetBuilderWindowFactories(AppIds::IDR_SEARCH_BUILDER, {}, {}, {});
        SetBuilderWindowFactories(AppIds::IDR_RECORD_BUILDER, {}, {}, {});
        SetApplicationFileViewFactory({});
    }
};
