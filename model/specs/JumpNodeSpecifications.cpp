/*
 * Lets the walk jump to a named action, depending on a comparison of two operands. The comparison
 * is kept as a record of fixed-size text fields, which is also how it is stored in the file.
 * CheckChildren resolves the target name to a node and must run before NextNode, which returns
 * that node when Test says to jump. Test is the step the derived classes replace: it has the
 * operator expanded for the request, then hands it to Compare, which expands the operands and asks
 * the CALC services for their order.
 */
#include "model/specs/JumpNodeSpecifications.h"

#include <algorithm>
#include <cstring>

#include "foundation/Ascii.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/OperatorText.h"
#include "model/QueryDocument.h"
#include "model/runtime/CalcServices.h"
#include "model/runtime/RequestContext.h"
#include "model/specs/FlowSteps.h"
#include "model/specs/SpecItems.h"

using namespace model_status;

namespace {

// Stands both for an empty operator field and for the word "none" in any letter case.
constexpr uint32_t kNoOperator = FourCC("none");
constexpr int32_t kDebugLogLevel = 3;

// The older 'comp' layout: three NUL-terminated fields of 32 bytes.
constexpr uint32_t kOldFieldSize = 32;

// The first four characters of text, letters lower-cased, as a code; shorter texts are padded with NULs.
uint32_t LowerCaseCode(const CText& text) {
    uint32_t code = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const char c = i < text.GetCharacterCount() ? AsciiToLower(text.GetText()[i]) : '\0';
        // The first character ends up in the highest byte, so "GtEq" becomes 0x67746571, the code
        // 'gteq'. Going through unsigned char keeps a character above 127 from being sign-extended
        // over the bytes already collected.
        code = code << 8 | static_cast<unsigned char>(c);
    }
    return code;
}

// An operand in matching quotes loses them and keeps its meta tags; any other operand is expanded.
// Whether the operand as the page wrote it ends with a "*": only then does a trailing star stand for any rest.
bool WrittenWildcard(const char (&field)[kComparisonFieldSize]) {
    CText operand;
    // Reads the stored field, not the expanded operand, so a star that only comes from a meta
    // tag's value is an ordinary character. Quotes go first, because otherwise the last character
    // of "ab*" in quotes would be the quote.
    ReadTextField(field, kComparisonFieldSize, operand);
    if (operand.IsQuoted()) operand.StripQuotes();
    const uint32_t length = operand.GetCharacterCount();
    return length > 0 && operand.GetText()[length - 1] == '*';
}

CText Operand(TRequestContext* context, const char (&field)[kComparisonFieldSize]) {
    CText operand;
    ReadTextField(field, kComparisonFieldSize, operand);
    if (operand.IsQuoted()) {
        operand.StripQuotes();
    } else {
        ExpandRequestTags(context, operand, true);
    }
    return operand;
}

bool Logs(TRequestContext* context) {
    return context != nullptr && context->GetLogLevel() >= kDebugLogLevel;
}

// The comparison is negative, zero or positive as the left operand is below, equal to or above the
// right one: with -1, 'lthn', 'lteq' and 'isnt' hold. An unknown operator never holds.
bool Holds(uint32_t code, int32_t comparison) {
    switch (code) {
        case FourCC("iseq"):
            return comparison == 0;
        case FourCC("isnt"):
            return comparison != 0;
        case FourCC("gthn"):
            return comparison > 0;
        case FourCC("gteq"):
            return comparison >= 0;
        case FourCC("lthn"):
            return comparison < 0;
        case FourCC("lteq"):
            return comparison <= 0;
        default:
            return false;
    }
}

}  // namespace

TControlFlowSpecification::TControlFlowSpecification()
    : TControlFlowSpecification(FourCC("goto"), sizeof(TControlFlowSpecification)) {}

// The target starts as the end node, the same value that CheckChildren treats as a name not found.
TControlFlowSpecification::TControlFlowSpecification(uint32_t typeCode, size_t objectSize)
    : TQuerySpecification(typeCode, objectSize), targetNode_(EndNode()) {}

// Clone gets its new object here. A derived class has to override this, or its clones would be
// plain objects of this class with the wrong Test.
TControlFlowSpecification* TControlFlowSpecification::NewOfSameClass() const {
    return new TControlFlowSpecification();
}

void TControlFlowSpecification::SetTargetName(const CText* name) {
    if (name != nullptr) targetName_ = *name;
}

TQuerySpecification* TControlFlowSpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TControlFlowSpecification*>(target != nullptr ? target : NewOfSameClass());
    copy->comparison_ = comparison_;
    copy->targetName_ = targetName_;
    // This still points into the tree of the original; CheckChildren looks the name up again for
    // the clone.
    copy->targetNode_ = targetNode_;
    return TQuerySpecification::Clone(copy);
}

int16_t TControlFlowSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("goto")) return ReadTextMember(*file, tag, offset, length, targetName_);
    if (tag != FourCC("comp")) return TQuerySpecification::ReadItem(file, tag, offset, length);
    CData item;
    const int16_t status = file->ReadData(tag, offset, length, item);
    if (status != kOk) return status;
    // Cleared only after the data has been read, so a failed read keeps the old comparison, while
    // fields that a short item lacks become empty.
    comparison_ = ComparisonRecord{};
    // The length alone tells the layouts apart: an item exactly as long as the record is taken as
    // its memory image.
    if (item.GetLength() == sizeof comparison_) {
        std::memcpy(&comparison_, item.GetData(), sizeof comparison_);
        return kOk;
    }
    // The older layout; each string is copied up to its NUL or the end of its 32 bytes, and a field
    // missing from a short item reads as empty.
    char* fields[] = {comparison_.operatorCode, comparison_.left, comparison_.right};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t start = i * kOldFieldSize;
        // Also keeps the subtraction below from wrapping. An item of 40 bytes gives 32 bytes for
        // the operator and 8 for the left operand; the right one would start at 64, so the loop
        // stops and it stays empty.
        if (start >= item.GetLength()) break;
        CText value;
        ReadTextField(item.GetData() + start, std::min(kOldFieldSize, item.GetLength() - start), value);
        WriteTextField(fields[i], kComparisonFieldSize, value);
    }
    return kOk;
}

int16_t TControlFlowSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteTextItem(*file, FourCC("goto"), position, *map, targetName_));
    // The record is written byte for byte, always in the newer layout. Its field sizes and order
    // are therefore part of the file format, and changing them would make ReadItem take existing
    // items for the older layout.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&comparison_);
    status.Note(WriteBytesItem(*file, FourCC("comp"), position, *map,
                               std::vector<uint8_t>(bytes, bytes + sizeof comparison_)));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

// Where the walk comes from plays no part. A failed test goes on to the parent; a successful one
// goes to the resolved target, or to the end node when no target is named.
ActionTreeNode* TControlFlowSpecification::NextNode(ActionTreeNode*, TRequestContext* context,
                                                    BranchDestination&) {
    ActionTreeNode* node = GetTreeNode();
    if (node == nullptr) return EndNode();
    if (!Test(context)) return node->parent;
    return targetName_.IsEmpty() ? EndNode() : targetNode_;
}

bool TControlFlowSpecification::CheckChildren(TQueryDocument* document) {
    if (targetName_.IsEmpty()) return true;
    if (document == nullptr) return false;
    // A name without a matching node gives the end node, which fails the check. An empty name
    // needs no lookup, since NextNode doesn't use the target then.
    targetNode_ = document->FindNodeByName(targetName_, nullptr);
    return targetNode_ != EndNode();
}

// The operator may itself contain meta tags, so its code is known only while a request runs and is
// worked out anew for each test.
uint32_t TControlFlowSpecification::ExpandedOperator(TRequestContext* context) const {
    CText code;
    ReadTextField(comparison_.operatorCode, kComparisonFieldSize, code);
    ExpandRequestTags(context, code, true);
    return code.IsEmpty() ? kNoOperator : LowerCaseCode(code);
}

// Returns true without looking at the operands when the caller asks for it or there is no
// operator. Otherwise both operands are expanded once, and the log line shows the same values that
// are compared.
bool TControlFlowSpecification::Compare(TRequestContext* context, uint32_t code, bool always) const {
    if (always || code == kNoOperator) {
        if (Logs(context)) context->WriteLog("[Branch] Branch always");
        return true;
    }
    const CText left = Operand(context, comparison_.left);
    const CText right = Operand(context, comparison_.right);
    if (Logs(context)) {
        CText line("[Branch] Testing \"");
        line += left;
        line += "\"";
        line += OperatorText(code);
        line += "\"";
        line += right;
        line += "\"";
        context->WriteLog(line.GetText());
    }
    ICalcServices* services = GetCalcServices();
    if (services == nullptr) return false;
    // The values are the expanded operands, but the wildcard flags come from the fields as
    // written.
    return Holds(code, services->CompareValues(left, WrittenWildcard(comparison_.left), right,
                                               WrittenWildcard(comparison_.right)));
}

bool TControlFlowSpecification::Test(TRequestContext* context) {
    const uint32_t code = ExpandedOperator(context);
    return Compare(context, code, code == FourCC("iseq") || code == FourCC("isnt"));
}

TBranchTrueSpecification::TBranchTrueSpecification()
    : TControlFlowSpecification(FourCC("brtr"), sizeof(TBranchTrueSpecification)) {}

TControlFlowSpecification* TBranchTrueSpecification::NewOfSameClass() const {
    return new TBranchTrueSpecification();
}

bool TBranchTrueSpecification::Test(TRequestContext* context) {
    return Compare(context, ExpandedOperator(context), false);
}

TBranchFalseSpecification::TBranchFalseSpecification()
    : TControlFlowSpecification(FourCC("brfa"), sizeof(TBranchFalseSpecification)) {}

TControlFlowSpecification* TBranchFalseSpecification::NewOfSameClass() const {
    return new TBranchFalseSpecification();
}

// The inverted answer of Compare: with 'iseq' and operands that differ, Compare gives false and
// the jump is taken. Every other way for Compare to return false leads to the jump as well.
bool TBranchFalseSpecification::Test(TRequestContext* context) {
    return !Compare(context, ExpandedOperator(context), false);
}
