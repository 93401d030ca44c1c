#pragma once
// The documentation page of an application file: a header with the file's properties, an index of every
// action with links, and a section per action with its settings, its HTML texts shown as source and its
// comment. The page is built from fixed HTML templates in which "___" stands for a value and "yyy" for
// the action's name.

#include <cstdint>

#include "foundation/Text.h"

class TEngineServerState;
class TQueryDocument;
class TQuerySpecification;
class TRequestContext;

class TQueryDocs {
  public:
    TQueryDocs() = default;
    virtual ~TQueryDocs();
    TQueryDocs(const TQueryDocs&) = delete;
    TQueryDocs& operator=(const TQueryDocs&) = delete;

    // An empty name documents the application file being executed. 0, or -101 for a missing or run-only
    // file.
    int16_t Load(const CText& fileName, TRequestContext* context);
    // Appends the page to output.
    void WriteDocumentation(CText& output) const;

    // Fills the n-th placeholder of text with value, "<" and ">" escaped.
    static void ReplacePlaceholder(CText& text, const char* placeholder, const CText& value, int32_t n);
    // Appends the operator's text, centred.
    static void OperatorText(uint32_t code, const CText& operatorText, CText& out);

  private:
    void WriteHeader(CText& output) const;
    void WriteIndexLine(const TQuerySpecification& action, CText& output) const;
    void WriteSection(TQuerySpecification& action, CText& output) const;

    TQueryDocument* document_ = nullptr;
    TQueryDocument* currentDocument_ = nullptr;
    TEngineServerState* serverState_ = nullptr;
    CText fileName_;
};
