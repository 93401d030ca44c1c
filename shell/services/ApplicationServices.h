#pragma once

#include <QString>
#include <cstdint>

#include "platform/Resources.h"

class CDSPref;
class CVessaDocument;
class IActionItem;
class IActionWindow;
class TQuerySpecification;
struct FindScope;

// What the action tree and the action editors ask of the application: the current document, the
// data-source browser's current data source and the status bar, the SQL Query window, the find dialogs and
// the action editor windows. The program's application object implements it.
class IApplicationServices {
  public:
    virtual ~IApplicationServices() = default;

    virtual void SetCurrentDocument(CVessaDocument* document) = 0;
    virtual void ShowDataSourceInStatusBar(const QString& name) = 0;

    virtual bool IsDataSourceOpen(const CDSPref& descriptor) const = 0;
    virtual bool OpenDataSource(CDSPref& descriptor) = 0;
    virtual bool OpenDataSourceOfSpec(TQuerySpecification* specification) = 0;
    virtual void SelectDataSource(const CDSPref& descriptor) = 0;
    virtual void SelectDataSourceOfSpec(TQuerySpecification* specification) = 0;

    virtual bool CanOpenSqlQueryWindow() const = 0;
    virtual bool HasSqlQueryDocument() const = 0;
    virtual void OpenSqlQueryWindow() = 0;
    virtual void SendActionToSqlQuery(IActionItem* item) = 0;

    virtual int OpenFindDialog(const FindScope& scope) = 0;
    virtual int OpenReplaceDialog(const FindScope& scope) = 0;

    virtual IActionWindow* OpenActionWindow(ResourceId templateId, IActionItem* item, intptr_t data) = 0;
};

// The running application's services; null while none runs (the action tree's own tests).
IApplicationServices* GetApplicationServices();
