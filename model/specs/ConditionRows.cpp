#include "model/specs/ConditionRows.h"

#include <algorithm>
#include <cstring>

#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/MetaTagQuoting.h"
#include "model/ModelStatus.h"
#include "model/OperatorText.h"

using namespace model_status;
using namespace condition_property;

namespace {

constexpr uint32_t kRowSize = sizeof(ExpressionInfoRecord);

// The codes a condition row may hold.
constexpr const char* kConditionCodes[] = {"iseq", "isnt", "gthn", "gteq", "lthn", "lteq", "iemp", "nemp"};

int32_t RowCount(const TExpressionInfoArray& rows) {
    return static_cast<int32_t>(rows.GetCount());
}

const char* Chars(const CText& text) {
    return text.GetText() != nullptr ? text.GetText() : "";
}

CText FieldText(const char (&field)[kConditionFieldSize]) {
    CText text;
    ReadTextField(field, kConditionFieldSize, text);
    return text;
}

// The code that value names: a code itself, or the display symbol of one. False for any other text.
bool OperatorCodeOf(const CText& value, CText& code) {
    for (const char* candidate : kConditionCodes) {
        const char* symbol = OperatorText(candidate);
        if (value.EqualCase(CText(candidate), true) ||
            (*symbol != '\0' && value.EqualCase(CText(symbol), true))) {
            code = candidate;
            return true;
        }
    }
    return false;
}

// Stores value in the field of a row's property id.
int16_t StoreRowField(char* field, const CText& value, int32_t id, const CCondition::PropertyStyle& style) {
    if (id == kOperator) {
        // The text shown written back changes nothing. A replacement may hand back another symbol: only a
        // text that names an operator is stored, as its code, so the field never holds anything the
        // evaluator and the editor cannot read.
        CText shown;
        ReadTextField(field, kConditionFieldSize, shown);
        if (!style.operatorAsCode) shown = OperatorText(Chars(shown));
        if (shown.EqualCase(value, true)) return kOk;
        CText code;
        return OperatorCodeOf(value, code) && ReplaceTextField(field, kConditionFieldSize, code) ? kOk
                                                                                                 : kFailed;
    }
    return ReplaceTextField(field, kConditionFieldSize, value) ? kOk : kFailed;
}

// The test part of one row in the condition text.
CText RowTest(const ExpressionInfoRecord& row) {
    CText left = FieldText(row.left);
    QuoteCalcOperand(left);
    const CText code = FieldText(row.operatorCode);
    CText test;
    if (code.EqualCase(CText("iemp"), true) || code.EqualCase(CText("nemp"), true)) {
        test = code.EqualCase(CText("iemp"), true) ? "!LEN(" : "LEN(";
        test += left;
        test += ")";
        return test;
    }
    CText right = FieldText(row.right);
    QuoteCalcOperand(right);
    test = left;
    test += OperatorText(Chars(code));
    test += right;
    return test;
}

}  // namespace

void BuildConditionText(const TExpressionInfoArray& rows, CText& result) {
    result = "";
    for (uint32_t i = 0; i < rows.GetCount(); ++i) {
        const ExpressionInfoRecord& row = *rows.ElementAt(i);
        CText conjunction = FieldText(row.conjunction);
        if (!conjunction.IsEmpty()) {
            conjunction.TrimSpaces(true);
            result += " ";
            result += conjunction;
            result += " ";
        }
        result += "(";
        result += RowTest(row);
        result += ")";
    }
}

bool ConditionTextDiffers(const TExpressionInfoArray& rows, const CText& text) {
    CText built;
    BuildConditionText(rows, built);
    return text != built;
}

bool CCondition::IsEqual(const CCondition& other) const {
    if (!text.EqualCase(other.text, true) || rows.GetCount() != other.rows.GetCount()) return false;
    return rows.GetCount() == 0 || std::memcmp(rows.GetData(), other.rows.GetData(), rows.GetLength()) == 0;
}

int16_t CCondition::ReadRows(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length) {
    CData item;
    const int16_t status = file.ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    if (item.GetLength() < 4) return kFailed;
    const auto count = static_cast<int32_t>(ReadBigEndian32(item.GetData()));
    if (count <= 0) return kOk;
    // Every row needs at least one byte of the item; the rows lie at the stride the item gives, and a
    // stride shorter than a row leaves the rest of the row zero.
    const uint32_t stride = (item.GetLength() - 4) / static_cast<uint32_t>(count);
    if (stride == 0) return kFailed;
    const uint32_t copied = std::min(stride, kRowSize);
    const char* source = item.GetData() + 4;
    for (int32_t i = 0; i < count; ++i, source += stride) {
        ExpressionInfoRecord row{};
        std::memcpy(&row, source, copied);
        if (rows.Add(row) < 0) return kFailed;
    }
    return kOk;
}

int16_t CCondition::WriteItems(TDiskFile& file, uint32_t textTag, uint32_t rowsTag, uint32_t& position,
                               CSectionMap& map) const {
    std::vector<uint8_t> item(4 + rows.GetLength());
    WriteBigEndian32(item.data(), rows.GetCount());
    if (rows.GetCount() > 0) std::memcpy(item.data() + 4, rows.GetData(), rows.GetLength());
    CWriteStatus status;
    status.Note(WriteTextItem(file, textTag, position, map, text));
    status.Note(WriteBytesItem(file, rowsTag, position, map, item));
    return status.Get();
}

bool CCondition::IsConditionProperty(int32_t id) {
    return id == kText || (id >= kConjunction && id <= kRight);
}

int16_t CCondition::NextProperty(int32_t& id, int32_t& row, const PropertyStyle& style) const {
    if (id >= kConjunction && id < kRight) {
        ++id;
        return kOk;
    }
    if (id == kRight) {
        if (row >= RowCount(rows)) return kFailed;
        id = kConjunction;
        ++row;
        return kOk;
    }
    // From the last base property: a hand-typed text (one the rows do not make) is searched whole, then the
    // row fields, the first row's conjunction skipped. The editor shows both.
    if (id != kText && TextDiffersFromRows()) {
        id = kText;
        row = style.rowOfText;
        return kOk;
    }
    if (rows.GetCount() == 0) return kFailed;
    id = kLeft;
    row = 1;
    return kOk;
}

bool CCondition::IsValidProperty(int32_t id, int32_t row) const {
    if (id == kText) return true;
    return id >= kConjunction && id <= kRight && row >= 1 && row <= RowCount(rows);
}

char* CCondition::Field(int32_t id, int32_t row) {
    return const_cast<char*>(static_cast<const CCondition*>(this)->Field(id, row));
}

const char* CCondition::Field(int32_t id, int32_t row) const {
    if (id < kConjunction || id > kRight || row < 1 || row > RowCount(rows)) return nullptr;
    const auto* record = reinterpret_cast<const char*>(rows.ElementAt(static_cast<uint32_t>(row - 1)));
    return record + (id - kConjunction) * kConditionFieldSize;
}

int16_t CCondition::GetProperty(CText& value, int32_t id, int32_t row, const PropertyStyle& style) const {
    if (id == kText) {
        if (textStale_)
            BuildConditionText(rows, value);
        else
            value = text;
        return kOk;
    }
    const char* field = Field(id, row);
    if (field == nullptr) return kUnknownProperty;
    ReadTextField(field, kConditionFieldSize, value);
    if (id == kOperator && !style.operatorAsCode) value = OperatorText(Chars(value));
    return kOk;
}

int16_t CCondition::SetProperty(const CText& value, int32_t id, int32_t row, const PropertyStyle& style) {
    if (id == kText) {
        text = value;
        textStale_ = false;
        if (editing_) textFromRows_ = !ConditionTextDiffers(rows, text);
        return kOk;
    }
    char* field = Field(id, row);
    if (field == nullptr) return kUnknownProperty;
    // A text the rows make is what runs: it follows their change. The rows make it ignoring letter case, so
    // a value written back unchanged leaves the text as it is, case and all.
    const bool textFromRows = !TextDiffersFromRows();
    char before[kConditionFieldSize];
    std::memcpy(before, field, kConditionFieldSize);
    const int16_t status = StoreRowField(field, value, id, style);
    const bool changed = std::memcmp(before, field, kConditionFieldSize) != 0;
    if (status == kOk && changed && textFromRows) {
        if (editing_)
            textStale_ = true;
        else
            BuildConditionText(rows, text);
    }
    return status;
}

void CCondition::BeginPropertyEdits() {
    editing_ = true;
    textStale_ = false;
    textFromRows_ = !ConditionTextDiffers(rows, text);
}

void CCondition::EndPropertyEdits() {
    if (textStale_) BuildConditionText(rows, text);
    editing_ = textStale_ = false;
}

bool CCondition::TextDiffersFromRows() const {
    return editing_ ? !textFromRows_ : ConditionTextDiffers(rows, text);
}
