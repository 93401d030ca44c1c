#pragma once

#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/runtime/QueryGenerator.h"

// The numbered property of the Script action, addressed as (id, row 0) by find and replace.
namespace script_property {
inline constexpr int32_t kScriptText = 140;
}

inline constexpr uint32_t kJavaScriptLanguage = FourCC("jscr");

// The Script action: runs a JavaScript text on the server while a request is processed; its result
// becomes the action's result. It makes its own executor.
class TScriptSpecification : public TQuerySpecification {
  public:
    TScriptSpecification();

    void GetScriptText(CText& text) const { text = scriptText_; }
    void SetScriptText(const CText* text) { scriptText_ = text != nullptr ? *text : CText(); }
    // "immed" (a fresh script context for this run), "local" or empty (the context kept in the request's
    // local scope).
    void GetScope(CText& scope) const { scope = scope_; }
    void SetScope(const CText* scope) { scope_ = scope != nullptr ? *scope : CText(); }
    uint32_t GetLanguage() const { return language_; }
    void SetLanguage(uint32_t language) { language_ = language; }
    // Set: the script runs directly; clear: the runner wraps the run in the request's own pair of steps.
    bool GetBlockFlag() const { return block_; }
    void SetBlockFlag(bool block) { block_ = block; }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;

  private:
    uint32_t language_ = kJavaScriptLanguage;
    CText scriptText_;
    CText scope_;
    bool block_ = false;
};

// The Script action's executor: prepares the script text, checks that scripts are allowed, hands the
// script to the request's script runner and stores the result in the action's result variable.
class TScriptQueryGenerator : public IQueryGenerator {
  public:
    // Keeps all three; owns none. The data source is not used.
    TScriptQueryGenerator(TRequestContext* context, TScriptSpecification* specification,
                          IDataSource* dataSource);

    // The script text with its meta tags expanded.
    void Prepare() override;
    // 0, or -401 when scripts are switched off or the language is not JavaScript.
    int16_t Execute() override;
    // The prepared script before Execute, the script's result after it.
    void GetStatementText(CText& text) override;
    bool ReturnsRows() override;
    // Adds one row and one column to the variable and stores the result in its first cell; null after an
    // error, which is reported to the request.
    Array* FetchResultsInto(Array* variable) override;

    bool IsEnabled() const { return enabled_; }

  private:
    TRequestContext* context_;
    TScriptSpecification* specification_;
    [[maybe_unused]] IDataSource* dataSource_;
    bool enabled_ = true;
    CText workingText_;
};
