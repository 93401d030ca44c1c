#pragma once

#include <QList>
#include <cstdint>
#include <functional>

class TColumnInfo;
class TDetailsInfo;
class TSearchGroupSpecification;

// The detail page's part of the Search Builder's group specification: the delete option, the table
// format, the button captions, the columns with their form-field options and the items of their lists.

void StoreDetailsToSpec(const TDetailsInfo& details, TSearchGroupSpecification& specification);
// Adds the stored columns to the model in stored order, each under the key newKey gives it, and answers
// them in that order. A column's items are exactly the stored ones: a bool column does not keep the
// defaults it was made with.
QList<TColumnInfo*> LoadDetailsFromSpec(const TSearchGroupSpecification& specification, TDetailsInfo& details,
                                        const std::function<int32_t()>& newKey);

// The header, footer, delete response and update response HTML.
void StoreDetailsHtml(const TDetailsInfo& details, TSearchGroupSpecification& specification);
void LoadDetailsHtml(const TSearchGroupSpecification& specification, TDetailsInfo& details);
