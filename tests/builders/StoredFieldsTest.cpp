// Every kind of record the builders store, read with texts in windows-1252 and UTF-8 side by side, one text
// edited through the builder's model and stored again: the edited field holds the new text in the encoding
// it was read in, and every other byte of the record is as it was read, bytes past a field's end included.

#include "BuilderTestSupport.h"
#include "SearchBuilderPageSupport.h"
#include "builders/DetailsSpec.h"
#include "builders/FormInfo.h"
#include "builders/PageInfo.h"
#include "builders/RecordsPropPage.h"
#include "builders/SearchPropPage.h"
#include "model/FourCC.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "model/specs/SearchBuilderSpecification.h"

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace {

// The byte E9 at the end is not valid UTF-8 by itself, which is what tells this text from the next
// one; both read as the same four characters.
const std::string kLatin("caf\xE9");           // windows-1252
const std::string kUtf8("caf\xC3\xA9");        // UTF-8
// The length is given because the literal holds a zero byte; without it the string would end after
// "1". The field's text is "1", and the bytes FF 01 behind the zero must survive a load and store.
const std::string kPastEnd("1\0\xFF\x01", 4);  // bytes past the text's end
const QString kEdited = QStringLiteral("\u00e9t\u00e9");
// The letter t is not a hex digit, so it ends the escape before it. A letter from a to f in its
// place would be taken into the escape.
const std::string kEditedLatin("\xE9t\xE9");
const std::string kEditedUtf8("\xC3\xA9t\xC3\xA9");

// Three ways through the builders' models, one for each kind of owner: a page with its view and
// document, the details model, and the insert form. Each one loads the specification, lets the
// caller edit the model, and stores into the same specification.
class StoredFieldsTest : public IsolatedUserTest {
  protected:
    // The Search Builder's search or list page over the specification: loaded, edited, stored.
    template <class Page>
    void ThroughPage(TSearchGroupSpecification& spec, const std::function<void(TSearchBuilder&)>& edit) {
        TSearchBuilder document(&snippets_);
        document.OnNewDocument();
        // The page reaches the models through the view, so the view needs its document before the
        // page is built and loaded.
        view_.document = &document;
        Page page(&view_);
        page.LoadFromSpec(&spec);
        edit(document);
        page.StoreToSpec();
        // The view is a member and outlives the local document, so the pointer is taken back
        // before the document is destroyed.
        view_.document = nullptr;
    }
    void ThroughDetails(TSearchGroupSpecification& spec, const std::function<void(TDetailsInfo&)>& edit) {
        TDetailsInfo details(nullptr);
        int32_t key = 0;
        // Loading asks for a key for its columns; the counter hands out 1, 2, 3 and so on, which
        // keeps them distinct without a page.
        LoadDetailsFromSpec(spec, details, [&key] { return ++key; });
        edit(details);
        StoreDetailsToSpec(details, spec);
    }
    void ThroughForm(TInsertGroupSpecification& spec, const std::function<void(CFormInfo&)>& edit) {
        CFormInfo form(nullptr);
        form.LoadFromSpec(spec);
        edit(form);
        form.StoreToSpec(spec);
    }

    TestSnippets snippets_;
    TestSearchBuilderView view_{nullptr};
};

// The page is const but its column is returned for editing. There must be at least one column, as
// front() on an empty list is undefined.
TColumnInfo& FirstColumn(const TInfoBase& page) {
    return *page.ColumnsInOrder().front();
}

// The record type an array of the specifications holds.
template <class Array>
using RecordOf = std::remove_cvref_t<decltype(*std::declval<Array&>().ElementAt(0))>;

// The record as the one record of the specification's array.
template <class Spec, class Array>
void Put(Spec& spec, void (Spec::*set)(const Array*), const RecordBytes& record) {
    Array records;
    // The record type is worked out from the array type, which in turn comes from the setter's
    // parameter, so a caller names just the setter.
    records.Add(record.As<RecordOf<Array>>());
    (spec.*set)(&records);
}

// The first record of the specification's array holds the expected bytes.
template <class Spec, class Array>
void ExpectFirst(const Spec& spec, void (Spec::*get)(Array&) const, const RecordBytes& expected) {
    Array records;
    (spec.*get)(records);
    // Stops here when nothing was stored, before ElementAt(0) is read from an empty array. ASSERT
    // leaves this helper only, not the test that called it.
    ASSERT_GE(records.GetCount(), 1u);
    expected.ExpectEqual(*records.ElementAt(0));
}

// A column record of the Search Builder whose common fields name customers.name.
template <class Record>
RecordBytes ColumnRecord() {
    // Fields are written by their offset in the real record type, so the bytes follow its layout.
    // The label is windows-1252 here and callers add UTF-8 fields, which puts both encodings into
    // one record.
    RecordBytes record(sizeof(Record));
    record.Text(offsetof(Record, column), "name").Int(offsetof(Record, typeCode), FourCC("vcha"));
    record.Text(offsetof(Record, table), "customers").Text(offsetof(Record, label), kLatin);
    return record;
}

// An item of customers.name.
RecordBytes ItemRecord() {
    RecordBytes record(sizeof(FieldValueInfoRecord));
    // Column and table are the same as in ColumnRecord, so that the item is found again under that
    // column's fieldValues.
    record.Text(offsetof(FieldValueInfoRecord, column), "name")
        .Text(offsetof(FieldValueInfoRecord, table), "customers");
    record.Text(offsetof(FieldValueInfoRecord, label), kLatin)
        .Text(offsetof(FieldValueInfoRecord, value), kUtf8);
    return record;
}

RecordBytes PageFormat() {
    RecordBytes record(sizeof(PageFormatRecord));
    // One record with three kinds of field: a text with bytes past its end, one in windows-1252
    // and one in UTF-8. Editing one of them must leave the other two alone.
    record.Text(offsetof(PageFormatRecord, borderWidth), kPastEnd);
    record.Text(offsetof(PageFormatRecord, cellSpacing), kLatin);
    record.Text(offsetof(PageFormatRecord, backgroundColour), kUtf8);
    return record;
}

TEST_F(StoredFieldsTest, AnEditedFieldKeepsItsEncodingAndEveryOtherByteStays) {
    struct Case {
        const char* kind;
        RecordBytes stored;
        // The field's offset and size are used to build the expected bytes, so they must name the
        // same field that run edits.
        size_t editedField;
        size_t fieldSize;
        std::string editedBytes;
        // Loads the record, sets the field to kEdited through the model, stores and checks the record.
        std::function<void(const RecordBytes& stored, const RecordBytes& expected)> run;
    };
    using Search = SearchColumnInfoRecord;
    using List = ListColumnInfoRecord;
    using Detail = DetailColumnInfoRecord;
    using Item = FieldValueInfoRecord;
    using Insert = InsertColumnRecord;
    using InsertItem = InsertFieldValueRecord;

    // These records are copied into the cases as the stored bytes, and some of them are also used
    // by reference inside the lambdas as the parent column of an item or sort record. They must
    // therefore outlive the loop at the end.
    RecordBytes search = ColumnRecord<Search>();
    // The lone byte E0 is not valid UTF-8, so fixedValue counts as windows-1252 and its edited
    // text has to come back in that encoding.
    search.Text(offsetof(Search, fixedValue), "\xE0").Text(offsetof(Search, defaultText), kUtf8);
    search.Text(offsetof(Search, checkedValue), kPastEnd);
    RecordBytes list = ColumnRecord<List>();
    list.Text(offsetof(List, imagePath), kUtf8).Text(offsetof(List, decimals), kPastEnd);
    RecordBytes detail = ColumnRecord<Detail>();
    // The byte B2 alone is windows-1252 too, here in a field of 32 bytes instead of 128.
    detail.Text(offsetof(Detail, defaultText), kUtf8).Text(offsetof(Detail, decimals), "\xB2");
    RecordBytes sort(sizeof(SortColumnInfoRecord));
    sort.Text(offsetof(SortColumnInfoRecord, column), "name")
        .Text(offsetof(SortColumnInfoRecord, table), "customers");
    // The text begins at the second byte of qualifier, not the first, and must come back at
    // exactly that place.
    sort.Text(offsetof(SortColumnInfoRecord, qualifier) + 1, kLatin)
        .Int(offsetof(SortColumnInfoRecord, ascending), 1);
    RecordBytes insert(sizeof(Insert));
    // No table is written here, unlike in ColumnRecord; insert columns and their items are matched
    // by the column name.
    insert.Text(offsetof(Insert, column), "name").Text(offsetof(Insert, label), kLatin);
    insert.Text(offsetof(Insert, defaultText), kUtf8).Text(offsetof(Insert, checkedValue), kPastEnd);
    RecordBytes insertItem(sizeof(InsertItem));
    insertItem.Text(offsetof(InsertItem, column), "name").Text(offsetof(InsertItem, label), kUtf8);
    insertItem.Text(offsetof(InsertItem, value), kLatin);

    using SearchSpec = TSearchGroupSpecification;
    using InsertSpec = TInsertGroupSpecification;
    // Each case edits one field and names its encoding through the expected bytes: kEditedLatin
    // has 3 bytes, kEditedUtf8 has 5 for the same three characters.
    const Case cases[] = {
        {"search column, windows-1252 field", search, offsetof(Search, fixedValue), 128, kEditedLatin,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             SearchSpec spec;
             Put(spec, &SearchSpec::SetSearchColumns, stored);
             ThroughPage<TSearchPropPage>(
                 spec, [](TSearchBuilder& d) { FirstColumn(d.searchInfo).fixedValue = kEdited; });
             ExpectFirst(spec, &SearchSpec::GetSearchColumns, expected);
         }},
        {"search column, UTF-8 field", search, offsetof(Search, defaultText), 128, kEditedUtf8,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             SearchSpec spec;
             Put(spec, &SearchSpec::SetSearchColumns, stored);
             ThroughPage<TSearchPropPage>(spec, [](TSearchBuilder& d) {
                 // The model's textOptions.defaultValue is what the record keeps as defaultText.
                 FirstColumn(d.searchInfo).textOptions.defaultValue = kEdited;
             });
             ExpectFirst(spec, &SearchSpec::GetSearchColumns, expected);
         }},
        {"search list item", ItemRecord(), offsetof(Item, label), 128, kEditedLatin,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             SearchSpec spec;
             // The item needs its column in the specification, or there would be no fieldValues[0]
             // to edit.
             Put(spec, &SearchSpec::SetSearchColumns, search);
             Put(spec, &SearchSpec::SetSearchFieldValues, stored);
             ThroughPage<TSearchPropPage>(
                 spec, [](TSearchBuilder& d) { FirstColumn(d.searchInfo).fieldValues[0].label = kEdited; });
             ExpectFirst(spec, &SearchSpec::GetSearchFieldValues, expected);
         }},
        {"search page format", PageFormat(), offsetof(PageFormatRecord, cellSpacing), 128, kEditedLatin,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             SearchSpec spec;
             // A page format is a single record and not an array, so it is set and compared
             // directly, without Put and ExpectFirst.
             spec.SetSearchPageFormat(stored.As<PageFormatRecord>());
             ThroughPage<TSearchPropPage>(
                 spec, [](TSearchBuilder& d) { d.searchInfo.pageFormat.cellSpacing = kEdited; });
             expected.ExpectEqual(spec.SearchPageFormat());
         }},
        {"list column", list, offsetof(List, imagePath), 128, kEditedUtf8,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             SearchSpec spec;
             Put(spec, &SearchSpec::SetListColumns, stored);
             ThroughPage<TRecordsPropPage>(
                 spec, [](TSearchBuilder& d) { FirstColumn(d.recordsInfo).imagePath = kEdited; });
             ExpectFirst(spec, &SearchSpec::GetListColumns, expected);
         }},
        {"sort column, its direction edited", sort, offsetof(SortColumnInfoRecord, ascending), 4,
         std::string("\x02\0\0\0", 4),
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             SearchSpec spec;
             // The sort record names customers.name, so that column has to be in the list as well.
             Put(spec, &SearchSpec::SetListColumns, list);
             Put(spec, &SearchSpec::SetListSortColumns, stored);
             ThroughPage<TRecordsPropPage>(spec, [](TSearchBuilder& d) {
                 TRecordsInfo& records = d.recordsInfo;
                 // The sort column is looked up by the first key in sortOrder, since its key is
                 // given out during loading and not known here. Descending is stored as the
                 // integer 2, four bytes with the lowest first: 02 00 00 00.
                 records.sortColumns.Find(records.sortOrder.GetKey(0))->direction = TSortColumn::kDescending;
             });
             ExpectFirst(spec, &SearchSpec::GetListSortColumns, expected);
         }},
        {"detail column", detail, offsetof(Detail, decimals), 32, kEditedLatin,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             SearchSpec spec;
             Put(spec, &SearchSpec::SetDetailColumns, stored);
             ThroughDetails(spec, [](TDetailsInfo& details) { FirstColumn(details).decimals = kEdited; });
             ExpectFirst(spec, &SearchSpec::GetDetailColumns, expected);
         }},
        {"detail list item", ItemRecord(), offsetof(Item, value), 128, kEditedUtf8,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             SearchSpec spec;
             Put(spec, &SearchSpec::SetDetailColumns, detail);
             // The edited field is the UTF-8 value, while the label of the same item is
             // windows-1252 and must keep its bytes.
             Put(spec, &SearchSpec::SetDetailFieldValues, stored);
             ThroughDetails(
                 spec, [](TDetailsInfo& details) { FirstColumn(details).fieldValues[0].value = kEdited; });
             ExpectFirst(spec, &SearchSpec::GetDetailFieldValues, expected);
         }},
        {"insert column", insert, offsetof(Insert, label), 128, kEditedLatin,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             InsertSpec spec;
             Put(spec, &InsertSpec::SetColumns, stored);
             // The form calls this text title; in the record it is the label.
             ThroughForm(spec, [](CFormInfo& form) { form.columns.front()->title = kEdited; });
             ExpectFirst(spec, &InsertSpec::GetColumns, expected);
         }},
        {"insert list item", insertItem, offsetof(InsertItem, label), 128, kEditedUtf8,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             InsertSpec spec;
             Put(spec, &InsertSpec::SetColumns, insert);
             // The item is stored beside its column, and the edit reaches it as the first of that
             // column's values.
             Put(spec, &InsertSpec::SetFieldValues, stored);
             ThroughForm(spec, [](CFormInfo& form) { form.columns.front()->values[0].label = kEdited; });
             ExpectFirst(spec, &InsertSpec::GetFieldValues, expected);
         }},
        {"insert page format", PageFormat(), offsetof(PageFormatRecord, backgroundColour), 128, kEditedUtf8,
         [&](const RecordBytes& stored, const RecordBytes& expected) {
             InsertSpec spec;
             // No columns are set here: the form must load and store its page format without them.
             spec.SetPageFormat(stored.As<PageFormatRecord>());
             ThroughForm(spec, [](CFormInfo& form) { form.pageFormat.backgroundColour = kEdited; });
             expected.ExpectEqual(spec.PageFormat());
         }},
    };
    for (const Case& each : cases) {
        // The checks sit in shared helpers, so a failure would not show which case it belongs to
        // without this trace.
        SCOPED_TRACE(each.kind);
        RecordBytes expected = each.stored;
        // The whole field is cleared before the new text goes in, so the old text must not show
        // through behind a shorter one. With "caf" and E9, 4 bytes, replaced by the 3 bytes of
        // kEditedLatin, the fourth old byte has to be gone. Outside the field the expected bytes
        // are the stored ones.
        expected.Clear(each.editedField, each.fieldSize).Text(each.editedField, each.editedBytes);
        each.run(each.stored, expected);
    }
}

}  // namespace
