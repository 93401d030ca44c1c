#pragma once

#include <cstdint>

#include "foundation/DynamicArray.h"
#include "model/specs/SourceSpecification.h"

// The attributes of the HTML table that lays out a builder page: five texts of 128 bytes.
struct PageFormatRecord {
    char borderWidth[128];
    char cellSpacing[128];
    char cellPadding[128];
    char backgroundColour[128];
    char borderColour[128];
};
static_assert(sizeof(PageFormatRecord) == 640);

// One column of the New Record Builder's form. Integers are big-endian on file except the value source and
// the maximum length, which are stored little-endian; 16-bit values of the builder are widened with their
// sign.
struct InsertColumnRecord {
    char column[128];
    uint32_t typeCode;
    char table[128];
    char qualifier[128];
    char fixedValue[128];  // stored when the column is not on the form and its value source is 0 or 1
    char label[128];
    int32_t columnSize;
    int32_t onForm;
    int32_t required;
    int32_t valueSource;  // little-endian on file
    int32_t fieldType;    // 0 text, 1 drop-down list, 2 list box, 3 check box, 4 radio buttons
    int32_t multiLine;
    int32_t width;
    int32_t maxLength;  // little-endian on file
    int32_t rows;
    char defaultText[128];
    char checkedValue[128];
    int32_t checkedByDefault;
};
static_assert(sizeof(InsertColumnRecord) == 940);

// An item of a drop-down list, list box or radio group of the form.
struct InsertFieldValueRecord {
    char column[128];
    char label[128];
    char value[128];
    int32_t selected;
};
static_assert(sizeof(InsertFieldValueRecord) == 388);

class TInsertColumnInfoArray : public CRecordArray<InsertColumnRecord> {};
class TFieldValueInfoArray : public CRecordArray<InsertFieldValueRecord> {};

// Numbered text properties of the New Record Builder: the label of each form column (row from 1), then the
// header, footer and response HTML (row 0). 5101 to 5103 also name the builder's HTML tabs.
namespace insert_group_property {
inline constexpr int32_t kColumnLabel = 5100;
inline constexpr int32_t kHeaderHtml = 5101;
inline constexpr int32_t kFooterHtml = 5102;
inline constexpr int32_t kResponseHtml = 5103;
}  // namespace insert_group_property

// The step of a builder group in the run-time walk: entering it goes to its body container, coming back
// from its child leaves it.
ActionTreeNode* BuilderGroupNextNode(ActionTreeNode* node, ActionTreeNode* from);

// The head of the group of actions the New Record Builder generates: its whole form description, so that
// the builder can regenerate the group. It runs no statement of its own.
class TInsertGroupSpecification : public TSourceSpecification {
  public:
    TInsertGroupSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    // The data source, the texts, the page format and the number of list items; the form columns and the
    // items' contents are not compared.
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    bool CheckChildren(TQueryDocument* document) override;
    bool IsGroup() const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;
    const RecordLayout* RecordLayoutFor(uint32_t tag) const override;

    void GetColumns(TInsertColumnInfoArray& columns) const { columns = columns_; }
    void SetColumns(const TInsertColumnInfoArray* columns);
    void GetFieldValues(TFieldValueInfoArray& values) const { values = fieldValues_; }
    void SetFieldValues(const TFieldValueInfoArray* values);
    const PageFormatRecord& PageFormat() const { return pageFormat_; }
    void SetPageFormat(const PageFormatRecord& format) { pageFormat_ = format; }
    void GetHeaderHtml(CText& text) const { text = headerHtml_; }
    void SetHeaderHtml(const CText& text) { headerHtml_ = text; }
    void GetFooterHtml(CText& text) const { text = footerHtml_; }
    void SetFooterHtml(const CText& text) { footerHtml_ = text; }
    void GetResponseHtml(CText& text) const { text = responseHtml_; }
    void SetResponseHtml(const CText& text) { responseHtml_ = text; }
    void GetSubmitTitle(CText& text) const { text = submitTitle_; }
    void SetSubmitTitle(const CText& text) { submitTitle_ = text; }
    void GetResetTitle(CText& text) const { text = resetTitle_; }
    void SetResetTitle(const CText& text) { resetTitle_ = text; }

  private:
    CText* HtmlMember(int32_t id);

    TInsertColumnInfoArray columns_;
    TFieldValueInfoArray fieldValues_;
    PageFormatRecord pageFormat_{};
    CText headerHtml_;
    CText footerHtml_;
    CText responseHtml_;
    CText submitTitle_;
    CText resetTitle_;
};

// Page-format items: the 640 bytes of the record; reading copies at most 640 bytes of the item.
int16_t ReadPageFormatItem(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length,
                           PageFormatRecord& format);
int16_t WritePageFormatItem(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map,
                            const PageFormatRecord& format);
bool PageFormatsEqual(const PageFormatRecord& a, const PageFormatRecord& b);
