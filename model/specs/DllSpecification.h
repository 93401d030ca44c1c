#pragma once

#include <memory>

#include "model/specs/ExternalSpecifications.h"
#include "model/specs/ParameterLists.h"

// One parameter handed to the library of a DLL action.
struct TNTExternalParameter {
    CText name;
    CText value;
};

// The DLL External action: its target is the path of the user's library, its parameters the name and value
// pairs handed to the library when the action runs.
class TNTQuerySpecification : public TExternalQuerySpecification {
  public:
    TNTQuerySpecification();

    // The parameters as the executor reads them, rebuilt from the parameter array on every call: the array
    // is what the file items, the editor and find and replace change.
    TIListImp<TNTExternalParameter>& GetParameterList();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    // The library's data source: the target, its meta tags expanded when there is a request context.
    std::unique_ptr<IDataSource> CreateDataSource(TRequestContext* context) override;
    // True for a DLL data source over exactly this library.
    bool MatchesDataSource(IDataSource* dataSource, TRequestContext* context) override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;

  private:
    CText LibraryPath(TRequestContext* context) const;

    TIListImp<TNTExternalParameter> parameterList_;
};
