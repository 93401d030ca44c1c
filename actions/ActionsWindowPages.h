#pragma once

// The Properties-bar pages an actions window owns (private to the actions window's sources).

#include "actions/ActionsWindow.h"
#include "shell/ActionPropertyPages.h"
#include "shell/FilePropertyPages.h"

#include <QPointer>

// Deletes a page unless the sheet that showed it deleted it already.
template <typename Page>
class OwnedPage {
  public:
    OwnedPage() : page_(new Page) {}
    ~OwnedPage() { delete page_.data(); }
    OwnedPage(const OwnedPage&) = delete;
    OwnedPage& operator=(const OwnedPage&) = delete;
    Page* operator->() const { return page_.data(); }
    Page* get() const { return page_.data(); }

  private:
    QPointer<Page> page_;
};

struct CActionsWindow::OwnedPages {
    OwnedPage<CPropertyActionPage> general;
    OwnedPage<CPropertyActionPage2> dataSource;
    OwnedPage<CPropertyActionPage3> logon;
    OwnedPage<CPropertyFilePage1> file;
    OwnedPage<CPropertyFilePage2> comments;
    OwnedPage<CPropertyFilePage3> advanced;

    QList<CPropertyDlgPage*> All() const {
        return {general.get(), dataSource.get(), logon.get(), file.get(), comments.get(), advanced.get()};
    }
};
