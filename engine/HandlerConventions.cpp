#include "engine/HandlerConventions.h"

#include "engine/EngineRequestContext.h"

CText ScopeKeyToScopeName(const CText& scope, TRequestContext& context) {
    TEngineRequestContext* request = EngineContext(&context);
    if (request == nullptr) return scope;
    CText userKey;
    request->GetUserKey(userKey);
    if (scope == userKey) return CText("user");
    if (scope == request->GetLocalKey()) return CText("local");
    if (scope == request->GetCookieKey()) return CText("cookie");
    if (scope == request->GetDomainKey()) return CText("domain");
    return scope;
}

void RecordAssignment(TRequestContext& context, int16_t status, const CText& scope, const CText& name,
                      const CText& value, bool isArray) {
    TEngineRequestContext* request = EngineContext(&context);
    if (request == nullptr || status != 0 || request->GetLogLevel() <= 2) return;
    CText key = ScopeKeyToScopeName(scope, context);
    if (!key.IsEmpty()) key += "$";
    key += name;
    request->RecordAssignment(key, isArray ? CText("[Array]") : value);
}
