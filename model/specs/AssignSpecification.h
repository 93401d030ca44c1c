#pragma once

#include "foundation/ObjectArray.h"
#include "model/QuerySpecification.h"

// Numbered properties of the Assign action, addressed as (id, row n) by find and replace.
namespace assign_property {
inline constexpr int32_t kName = 200;   // name of item n
inline constexpr int32_t kValue = 201;  // value of item n
}  // namespace assign_property

// One assignment of the Assign action. The fixed fields are kept as the file holds them, in full width;
// readers take them up to their first NUL or the field's end.
struct TAssignItem {
    char name[256] = {};    // variable name
    CText value;            // value to assign; meta tags allowed
    char scope[128] = {};   // "Default", "Local", "User", "Cookie", "Domain" or "System"
    char expiry[128] = {};  // cookie expiry; empty = when the browser quits
    char path[256] = {};    // cookie path
    char domain[256] = {};  // cookie domain; empty = the current domain
    int32_t secure = 0;     // 1 = secure cookie
};

// The ordered assignments, which the array owns.
class TAssignItemArray : public COwningObjectArray<TAssignItem> {};

// The Assign action: sets variables when the server runs it.
class TAssignSpecification : public TQuerySpecification {
  public:
    TAssignSpecification();

    // The list itself: the editor clears and refills it, the engine reads it.
    TAssignItemArray& GetAssignItems() { return items_; }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    // A name or value written here is written into the stored tags too (the results HTML, which the tags of
    // all assignments make); within a run of property writes, once when the run ends.
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;
    void BeginPropertyEdits() override;
    void EndPropertyEdits() override;

    // The tags of all assignments, in order.
    void BuildAssignTags(CText& tags) const;

  private:
    int16_t ReadAssignItems(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length);
    std::vector<uint8_t> AssignItemBytes() const;
    TAssignItem* ItemOfRow(int32_t row) const;
    void RebuildTags();

    TAssignItemArray items_;
    bool editing_ = false;
    bool tagsStale_ = false;  // while editing: an assignment changed since the tags were made
};
