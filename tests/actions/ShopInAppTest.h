/*
 * Starts the program with a view factory of its own and opens a private copy of the shop fixture,
 * leaving the document and its actions window ready for derived tests.
 */
#pragma once
// The program with the application-file template making actions windows, and a copy of shop.vaf opened in it.
#include "ActionTestSupport.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionsWindow.h"
#include "platform/Document.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"

#include <QFile>
#include <QPointer>

class ShopInAppTest : public StartedAppTest {
  protected:
    void SetUp() override {
        // The factory is in place before the base class starts the program, and is cleared only
        // after the program has been torn down.
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
        OpenShop();
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        SetApplicationFileViewFactory(nullptr);
    }
    virtual void OpenShop() {
        QFile fixture(QString::fromStdString(ActionFixture("shop.vaf").string()));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        document_ = application_->OpenDocumentFile(WriteFile("shop.vaf", fixture.readAll()));
        ASSERT_NE(document_, nullptr);
        window_ = dynamic_cast<CActionsWindow*>(document_->Views().first());
        ASSERT_NE(window_, nullptr);
    }

    CWinQueryDocument* QueryDocument() const { return dynamic_cast<CWinQueryDocument*>(document_.data()); }

    // The guarded pointer becomes null when the document is destroyed; the plain window pointer
    // does not.
    QPointer<Document> document_;
    CActionsWindow* window_ = nullptr;
};
