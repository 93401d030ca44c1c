#pragma once

#include <cstdint>

#include "foundation/Text.h"
#include "model/convert/ConversionMessages.h"

class CSearchColumnArray;

// Tags nested deeper than this in the arguments of other tags are left as written, with a message.
inline constexpr int32_t kMostNestedOldTags = 32;
inline constexpr int32_t kOldTagsNestedTooDeep = -502;

// Rewrites a text written for the previous version: every old meta tag in the current syntax (tags
// nested in arguments first), and references to old query files (name.qry) as references to application
// files (name.vaf). Each character of the text is scanned once per nesting level (at most 32), and the
// result is built aside, so a text converts in time linear in its length.
class CV3TagsConverter : public CConverter {
  public:
    explicit CV3TagsConverter(MessageQueue* queue);
    ~CV3TagsConverter() override;

    // Converts text in place; answers 0.
    virtual int32_t Convert(CText& text);
    // The selected columns against which old column references by number are resolved; null for none.
    // The array is not owned.
    virtual void SetColumnList(const CSearchColumnArray* columns) { columns_ = columns; }
    // The action whose texts are converted, named in the messages; empty for a text on its own.
    void SetActionName(const CText& name) { actionName_ = name; }

    // Builds in result the current-syntax tag for one old tag; false, result empty, when the tag needs no
    // change.
    bool ConvertOldTags(const CText& name, const CText& argument1, const CText& argument2, CText& result);

  private:
    // Converts the old tags of text, which is nested depth levels deep in the arguments of other tags.
    void ConvertTags(CText& text, int32_t depth);
    bool ConvertAssign(const CText& argument1, const CText& argument2, CText& result);
    bool ConvertColumn(const CText& argument1, const CText& encoding, CText& result);
    // The quoted column name that old column number argument1 stands for; false when it is not one of
    // the selected columns.
    bool ResolveColumn(const CText& argument1, CText& column) const;
    void Report(int32_t number, const CText& text) { ReportMessage(number, text.GetText(), 0, actionName_); }

    const CSearchColumnArray* columns_ = nullptr;
    CText actionName_;
    bool reportedTooDeep_ = false;
};
