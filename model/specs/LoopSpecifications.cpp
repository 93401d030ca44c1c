/*
 * Steers the walk through the action tree for the counted loop, the conditional loop and the break
 * out of them. Each NextNode is told which node the walk comes from and answers where it goes
 * next: a loop sends it into its body or on to its parent, a Break sends it back to the node it
 * leaves. The running count is kept in a request variable, not in the specification. CheckChildren
 * must run before the walk, because it settles the name of an unnamed loop variable and the target
 * of a Break.
 */
#include "model/specs/LoopSpecifications.h"

#include <atomic>

#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/ContainerSpecification.h"
#include "model/DiskFile.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/specs/FlowSteps.h"
#include "model/specs/SpecItems.h"

using namespace model_status;

namespace {

constexpr const char* kLoopScope = "local";

// Numbers the generated loop-variable names of the whole process; structure checks may run on several
// threads at once (the server loads files per request).
std::atomic<uint32_t> generatedLoopVariables{0};

constexpr CCondition::PropertyStyle kWhilePropertyStyle{true, 0};

// current + sign x increment in 32-bit arithmetic that wraps instead of overflowing.
int32_t NextCounter(int32_t current, int32_t sign, int32_t increment) {
    // Unsigned arithmetic wraps by definition, where signed overflow would be undefined. A sign of
    // -1 becomes 4294967295, so with an increment of 3 the step is 4294967293, and adding that to
    // 10 gives 7.
    const uint32_t step = static_cast<uint32_t>(sign) * static_cast<uint32_t>(increment);
    return static_cast<int32_t>(static_cast<uint32_t>(current) + step);
}

int32_t ExpandedNumber(TRequestContext* context, const CText& text) {
    CText expanded = text;
    ExpandRequestTags(context, expanded, false);
    return TextToLong(expanded);
}

}  // namespace

TForSpecification::TForSpecification() : TQuerySpecification(FourCC("forl"), sizeof(TForSpecification)) {}

// A null target means a new object; any other must already be a TForSpecification, as the cast
// does not check it. The generated name is copied too, so a later CheckChildren on the copy draws
// no new number.
TQuerySpecification* TForSpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TForSpecification*>(target != nullptr ? target : new TForSpecification());
    copy->start_ = start_;
    copy->sign_ = sign_;
    copy->increment_ = increment_;
    copy->end_ = end_;
    copy->loopVariable_ = loopVariable_;
    copy->generatedVariable_ = generatedVariable_;
    return TQuerySpecification::Clone(copy);
}

// The base comparison runs first because the cast is valid only when other is a For Loop too. The
// generated name is left out, since it would make two otherwise equal loops differ.
bool TForSpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    const auto& loop = static_cast<const TForSpecification&>(other);
    return start_.EqualCase(loop.start_, true) && end_.EqualCase(loop.end_, true) &&
           increment_.EqualCase(loop.increment_, true) && loopVariable_.EqualCase(loop.loopVariable_, true) &&
           sign_ == loop.sign_;
}

int16_t TForSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("lsgn")) return file->ReadLong(tag, offset, length, sign_);
    CText* member = nullptr;
    switch (tag) {
        case FourCC("lsta"):
            member = &start_;
            break;
        case FourCC("linc"):
            member = &increment_;
            break;
        case FourCC("lend"):
            member = &end_;
            break;
        case FourCC("lvar"):
            member = &loopVariable_;
            break;
        default:
            return TQuerySpecification::ReadItem(file, tag, offset, length);
    }
    return ReadTextMember(*file, tag, offset, length, *member);
}

int16_t TForSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteTextItem(*file, FourCC("lsta"), position, *map, start_));
    status.Note(WriteLongItem(*file, FourCC("lsgn"), position, *map, sign_));
    status.Note(WriteTextItem(*file, FourCC("linc"), position, *map, increment_));
    status.Note(WriteTextItem(*file, FourCC("lend"), position, *map, end_));
    status.Note(WriteTextItem(*file, FourCC("lvar"), position, *map, loopVariable_));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

// Arriving from a child steps the counter; arriving from elsewhere sets it to the start. With
// start 1, end 3, sign 1 and increment 1 the body runs for 1, 2 and 3; the next arrival stores 4,
// which is past the end, and the walk goes to the parent with the variable left at 4.
ActionTreeNode* TForSpecification::NextNode(ActionTreeNode* from, TRequestContext* context,
                                            BranchDestination&) {
    ActionTreeNode* node = GetTreeNode();
    if (node == nullptr) return EndNode();
    // Tested before the counter is touched, so a loop left by a Break keeps the value of the pass
    // that was broken off.
    if (HoldsBreak(from)) return node->parent;
    CText variable = RunVariable();
    ExpandRequestTags(context, variable, false);
    int32_t counter = 0;
    if (ArrivesFromChild(node, from)) {
        CText current;
        // The count is read back from the request variable, so a body that assigns to it changes
        // what the next pass counts on from.
        GetRequestVariable(context, variable, kLoopScope, current);
        counter = NextCounter(TextToLong(current), sign_, ExpandedNumber(context, increment_));
        CText value;
        value.AssignLong(counter);
        AssignRequestVariable(context, variable, kLoopScope, value);
    } else {
        // On entry the variable holds the expanded start text itself, not the number read from it.
        CText start = start_;
        ExpandRequestTags(context, start, false);
        counter = TextToLong(start);
        AssignRequestVariable(context, variable, kLoopScope, start);
    }
    // Expanded at every arrival, so a body that changes what the end text refers to moves the
    // limit of the running loop.
    const int32_t last = ExpandedNumber(context, end_);
    // The end value itself is included. Counting down from 3 to 1 with sign -1 and increment 1
    // runs for 3, 2 and 1 and stops at 0. A sign of 0 satisfies neither half, so the body does not
    // run.
    const bool runsAgain = (sign_ > 0 && counter <= last) || (sign_ < 0 && counter >= last);
    return runsAgain ? FirstChildOrParent(node) : node->parent;
}

bool TForSpecification::CheckChildren(TQueryDocument*) {
    // A name is drawn only while none is set, so repeated checks keep the first one.
    if (loopVariable_.IsEmpty() && generatedVariable_.IsEmpty()) {
        generatedVariable_ = "__loop_var";
        // fetch_add answers the value before the addition, so the first name in the process is
        // __loop_var1; being atomic, it gives two threads different numbers.
        generatedVariable_.AppendUnsignedLong(generatedLoopVariables.fetch_add(1) + 1);
    }
    return HasBodyContainer(GetTreeNode());
}

bool TForSpecification::IsLoop() const {
    return true;
}

void TForSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[For Loop Action] ";
    detail = "";
}

// Null means the id is not one of this class's texts, and the callers then turn to the base class.
// The sign has no id here.
CText* TForSpecification::TextProperty(int32_t id) {
    switch (id) {
        case for_property::kLoopVariable:
            return &loopVariable_;
        case for_property::kStart:
            return &start_;
        case for_property::kEnd:
            return &end_;
        case for_property::kIncrement:
            return &increment_;
        default:
            return nullptr;
    }
}

// From the error HTML the ids run to 160, 161, 162 and 163, after which kFailed ends the series
// with id and row untouched. Adding one to the id works only while the constants stay consecutive.
int16_t TForSpecification::NextProperty(int32_t& id, int32_t& row) {
    if (id == action_property::kErrorHtml ||
        (id >= for_property::kLoopVariable && id < for_property::kIncrement)) {
        id = id == action_property::kErrorHtml ? for_property::kLoopVariable : id + 1;
        row = 0;
        return kOk;
    }
    if (id == for_property::kIncrement) return kFailed;
    return TQuerySpecification::NextProperty(id, row);
}

bool TForSpecification::IsValidProperty(int32_t id, int32_t row) {
    return TextProperty(id) != nullptr || TQuerySpecification::IsValidProperty(id, row);
}

int16_t TForSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    const CText* member = TextProperty(id);
    if (member == nullptr) return TQuerySpecification::GetProperty(text, id, row);
    text = *member;
    return kOk;
}

int16_t TForSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    CText* member = TextProperty(id);
    if (member == nullptr) return TQuerySpecification::SetProperty(text, id, row);
    *member = text;
    return kOk;
}

TWhileSpecification::TWhileSpecification()
    : TQuerySpecification(FourCC("whil"), sizeof(TWhileSpecification)) {}

// Replaces the rows only; the condition text, which is what NextNode tests, stays as it was.
void TWhileSpecification::SetConditionRows(const TExpressionInfoArray* rows) {
    if (rows != nullptr) condition_.rows = *rows;
}

TQuerySpecification* TWhileSpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TWhileSpecification*>(target != nullptr ? target : new TWhileSpecification());
    copy->condition_.text = condition_.text;
    copy->condition_.rows = condition_.rows;
    return TQuerySpecification::Clone(copy);
}

bool TWhileSpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    return condition_.IsEqual(static_cast<const TWhileSpecification&>(other).condition_);
}

int16_t TWhileSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("weit")) return condition_.ReadRows(*file, tag, offset, length);
    if (tag == FourCC("lexp")) return ReadTextMember(*file, tag, offset, length, condition_.text);
    return TQuerySpecification::ReadItem(file, tag, offset, length);
}

int16_t TWhileSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(condition_.WriteItems(*file, FourCC("lexp"), FourCC("weit"), position, *map));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

// Entry and return need no distinction: the condition is tested at either, and one that fails at
// first skips the body altogether. The Break test comes first, so the condition is not evaluated
// again after a Break.
ActionTreeNode* TWhileSpecification::NextNode(ActionTreeNode* from, TRequestContext* context,
                                              BranchDestination&) {
    ActionTreeNode* node = GetTreeNode();
    if (node == nullptr) return EndNode();
    if (HoldsBreak(from)) return node->parent;
    return ConditionHolds(context, condition_.text) ? FirstChildOrParent(node) : node->parent;
}

bool TWhileSpecification::CheckChildren(TQueryDocument*) {
    return HasBodyContainer(GetTreeNode());
}

bool TWhileSpecification::IsLoop() const {
    return true;
}

void TWhileSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[While Loop Action] ";
    detail = "";
}

int16_t TWhileSpecification::NextProperty(int32_t& id, int32_t& row) {
    if (id != action_property::kErrorHtml && !CCondition::IsConditionProperty(id)) {
        return TQuerySpecification::NextProperty(id, row);
    }
    return condition_.NextProperty(id, row, kWhilePropertyStyle);
}

bool TWhileSpecification::IsValidProperty(int32_t id, int32_t row) {
    return TQuerySpecification::IsValidProperty(id, row) || condition_.IsValidProperty(id, row);
}

int16_t TWhileSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (!CCondition::IsConditionProperty(id)) return TQuerySpecification::GetProperty(text, id, row);
    return condition_.GetProperty(text, id, row, kWhilePropertyStyle);
}

int16_t TWhileSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (!CCondition::IsConditionProperty(id)) return TQuerySpecification::SetProperty(text, id, row);
    return condition_.SetProperty(text, id, row, kWhilePropertyStyle);
}

TBreakSpecification::TBreakSpecification()
    : TQuerySpecification(FourCC("brek"), sizeof(TBreakSpecification)), target_(EndNode()) {}

// The copied target is the node found for the original; a successful CheckChildren on the copy
// replaces it with one of the copy's own ancestors.
TQuerySpecification* TBreakSpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TBreakSpecification*>(target != nullptr ? target : new TBreakSpecification());
    copy->loopLabel_ = loopLabel_;
    copy->target_ = target_;
    return TQuerySpecification::Clone(copy);
}

bool TBreakSpecification::IsEqual(const TQuerySpecification& other) const {
    return TQuerySpecification::IsEqual(other) &&
           loopLabel_.EqualCase(static_cast<const TBreakSpecification&>(other).loopLabel_, true);
}

int16_t TBreakSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("llbl")) return ReadTextMember(*file, tag, offset, length, loopLabel_);
    return TQuerySpecification::ReadItem(file, tag, offset, length);
}

int16_t TBreakSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteTextItem(*file, FourCC("llbl"), position, *map, loopLabel_));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

// Answers the loop node itself, not what follows it; the loop then sees that the walk came from a
// Break and goes on to its parent.
ActionTreeNode* TBreakSpecification::NextNode(ActionTreeNode*, TRequestContext*, BranchDestination&) {
    return target_;
}

// Climbs from the parent, so the innermost match wins. For a Break labelled "outer" in a While
// named "inner" in a For Loop named "outer", the While is passed over and the For Loop becomes the
// target. The root is not a candidate; reaching it answers false and leaves the target unchanged.
bool TBreakSpecification::CheckChildren(TQueryDocument*) {
    const ActionTreeNode* node = GetTreeNode();
    if (node == nullptr) return false;
    for (ActionTreeNode* p = node->parent; !p->IsRoot(); p = p->parent) {
        const TQuerySpecification* spec = p->specification;
        if (spec == nullptr) continue;
        const uint32_t type = spec->GetTypeCode();
        if (type != FourCC("forl") && type != FourCC("whil") && type != FourCC("grop")) continue;
        if (loopLabel_.IsEmpty() || spec->Name() == loopLabel_) {
            target_ = p;
            return true;
        }
    }
    return false;
}

void TBreakSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Break Action] ";
    detail = "";
}
