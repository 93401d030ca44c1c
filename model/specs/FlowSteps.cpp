/*
 * Helpers for moving the action walk and evaluating request data. The node tests tell a finished
 * body from a first arrival and pick where the walk goes next. The rest reach the CALC evaluator,
 * the meta tag expander and the variables through the request context, and accept a null one. No
 * state is kept between calls.
 */
#include "model/specs/FlowSteps.h"

#include <memory>

#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/runtime/CalcServices.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"

// Only a direct child counts: a deeper descendant, a null or the node itself gives false.
bool ArrivesFromChild(const ActionTreeNode* node, const ActionTreeNode* from) {
    return node != nullptr && from != nullptr && from != node && from->parent == node;
}

bool HoldsBreak(const ActionTreeNode* node) {
    return node != nullptr && node->specification != nullptr &&
           node->specification->GetTypeCode() == FourCC("brek");
}

ActionTreeNode* FirstChildOrParent(ActionTreeNode* node) {
    return node->firstChild != nullptr ? node->firstChild : node->parent;
}

void ExpandRequestTags(TRequestContext* context, CText& text, bool scriptOption) {
    if (context != nullptr) context->ExpandMetaTags(text, -1, 0, 0, scriptOption ? 1 : 0, 0);
}

bool ConditionHolds(TRequestContext* context, const CText& condition) {
    ICalcServices* services = GetCalcServices();
    if (services == nullptr) return false;
    CText decimalChar, currencyChar, thousandsChar;
    if (context != nullptr) {
        context->GetDecimalChar(decimalChar);
        context->GetCurrencyChar(currencyChar);
        context->GetThousandsChar(thousandsChar);
    }
    CText expression = condition;
    // The operands are marked before expansion, while the text is still the condition as written
    // and holds no substituted values.
    services->MarkCalcOperands(expression);
    if (context != nullptr) context->ExpandMetaTags(expression, -1, 0, kCalcExpressionEncoding, 0, 0);
    std::unique_ptr<ICalcEvaluator> evaluator =
        services->CreateCalcEvaluator(context, decimalChar, currencyChar, thousandsChar);
    // Evaluate puts its result into the same text that held the expression, so the comparison
    // below sees the result. A result of "0.0" or an empty one therefore holds.
    if (evaluator == nullptr || evaluator->Evaluate(expression) != 0) return false;
    return expression != CText("0");
}

int32_t TextToLong(const CText& text) {
    return static_cast<int32_t>(text.ToUnsignedLong());
}

namespace {

TServerState* ServerStateOf(TRequestContext* context) {
    return context != nullptr ? context->GetServerState() : nullptr;
}

}  // namespace

void GetRequestVariable(TRequestContext* context, const CText& name, const char* scope, CText& value) {
    // Cleared first so that a caller's old text cannot pass for the variable's value; name and
    // value must be different objects.
    value = "";
    if (TServerState* state = ServerStateOf(context)) state->GetVariableValue(context, name, scope, value);
}

void AssignRequestVariable(TRequestContext* context, const CText& name, const char* scope,
                           const CText& value) {
    if (TServerState* state = ServerStateOf(context)) state->AssignVariable(context, name, scope, value, nullptr);
}
