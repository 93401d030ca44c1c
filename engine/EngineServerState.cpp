// Variables and scopes of the server state: resolving a scope to its store and key, reading, assigning
// and purging.

#include "engine/EngineServerState.h"

#include "engine/EngineRequestContext.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "foundation/StringCatalogue.h"
#include "model/QueryDocument.h"

using namespace engine_status;

std::atomic<bool> TransactionInProgress{false};
std::atomic<uint32_t> ProcessQueryTimeout{0};

namespace {

constexpr char kSystemKey[] = "system";

// One store call under the store's mutex.
class StoreLock {
  public:
    explicit StoreLock(VariableStore& store) : store_(store) { store_.mutex.Lock(); }
    ~StoreLock() { store_.mutex.Unlock(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

  private:
    VariableStore& store_;
};

std::unique_ptr<Variable> GetFromStore(VariableStore& store, const CText& name, const char* key) {
    std::unique_ptr<Variable> variable;
    StoreLock lock(store);
    store.GetVariable(Chars(name), key, &variable);
    return variable;
}

// The short scope names become the long ones.
void CanonicalScope(CText& scope) {
    if (IsWord(scope, "sys"))
        scope = kSystemKey;
    else if (IsWord(scope, "doc"))
        scope = "local";
    else if (IsWord(scope, "usr"))
        scope = "user";
}

// The configuration password is never handed to a request, whatever reads it (@VAR, a script).
bool RefusesPasswordRead(TEngineRequestContext* request, const CText& name) {
    if (request == nullptr || !IsWord(name, "configPasswd")) return false;
    request->ReportError(kPasswordUnreadable, Chars(name));
    return true;
}

bool IsScopeName(const CText& scope) {
    for (const char* name : {"user", "usr", "local", "doc", "domain", "cookie", "system", "sys"})
        if (IsWord(scope, name)) return true;
    return false;
}

}  // namespace

TEngineServerState::TEngineServerState(VariableStore& userStore, VariableStore& localStore,
                                       ConfigFile& configuration, const char* serverSection)
    : userStore_(userStore),
      localStore_(localStore),
      configuration_(configuration),
      serverSection_(serverSection) {
    // @RANDOM's sequence differs from one server start to the next.
    randomSeed_ = static_cast<uint32_t>(systemClock_.Now());
}

void TEngineServerState::SplitScopedName(CText& name, CText& scope) {
    const int32_t dollar = name.Find("$", 0, true);
    if (dollar >= 0) {
        scope = name;
        scope.SubString(0, static_cast<uint32_t>(dollar));
        name.SubString(static_cast<uint32_t>(dollar) + 1, name.GetCharacterCount());
    }
    CanonicalScope(scope);
}

int16_t TEngineServerState::LookupVariable(TRequestContext* context, CText& name, CText& scope,
                                           std::unique_ptr<Variable>* variable, VariableStore** store) {
    if (variable != nullptr) variable->reset();
    *store = nullptr;
    if (scope.IsEmpty())
        SplitScopedName(name, scope);
    else
        CanonicalScope(scope);
    if (scope.IsEmpty() && name.IsEmpty()) return kOk;

    TEngineRequestContext* request = EngineContext(context);
    CText userKey;
    if (request != nullptr && !scope.IsEmpty()) {
        request->GetUserKey(userKey);
        if (IsWord(scope, "user") || scope == userKey) {
            scope = userKey;
            *store = &userStore_;
        } else if (IsWord(scope, "local") || scope == request->GetLocalKey()) {
            scope = request->GetLocalKey();
            *store = &localStore_;
        } else if (IsWord(scope, "domain") ||
                   (!request->GetDomainKey().IsEmpty() && scope == request->GetDomainKey())) {
            if (request->GetDomainKey().IsEmpty()) {
                request->ReportError(kNoDomainKey, Chars(name));
                return kInvalidKey;
            }
            scope = request->GetDomainKey();
            *store = &userStore_;
        } else if (IsWord(scope, "cookie") || scope == request->GetCookieKey()) {
            scope = request->GetCookieKey();
            *store = &localStore_;
        }
    }
    if (IsWord(scope, kSystemKey)) {
        scope = kSystemKey;
        *store = &localStore_;
        if (variable == nullptr) return kOk;
        if (RefusesPasswordRead(request, name)) return kPasswordUnreadable;
        *variable = GetFromStore(localStore_, name, kSystemKey);
        return kOk;
    }
    if (name.IsEmpty()) return kOk;
    if (!scope.IsEmpty()) {
        if (*store == nullptr) *store = &userStore_;
        if (variable != nullptr) *variable = GetFromStore(**store, name, Chars(scope));
        return kOk;
    }
    std::unique_ptr<Variable> found;
    if (request != nullptr) {
        request->GetUserKey(userKey);
        const std::pair<VariableStore*, const CText*> searchOrder[] = {
            {&localStore_, &request->GetLocalKey()},
            {&userStore_, &userKey},
            {&localStore_, &request->GetCookieKey()},
            {&userStore_, &request->GetDomainKey()},
        };
        for (const auto& [candidate, key] : searchOrder) {
            if (candidate == &userStore_ && key->IsEmpty()) continue;
            found = GetFromStore(*candidate, name, Chars(*key));
            if (found != nullptr) {
                scope = *key;
                *store = candidate;
                break;
            }
        }
    }
    if (found == nullptr) {
        CText defaultScope;
        std::unique_ptr<Variable> value;
        if (request != nullptr)
            value = GetFromStore(localStore_, CText("DefaultScope"), Chars(request->GetLocalKey()));
        if (value == nullptr) value = GetFromStore(localStore_, CText("DefaultScope"), kSystemKey);
        if (auto* scalar = dynamic_cast<Scalar*>(value.get()); scalar != nullptr && scalar->GetLength() > 0)
            defaultScope.Assign(scalar->GetData(), scalar->GetLength());
        if (!defaultScope.IsEmpty() && !IsScopeName(defaultScope))
            found = GetFromStore(userStore_, name, Chars(defaultScope));
        if (found == nullptr) {
            found = GetFromStore(localStore_, name, kSystemKey);
            if (found != nullptr) {
                scope = kSystemKey;
                *store = &localStore_;
            }
        }
    }
    if (variable == nullptr) return kOk;
    if (IsWord(scope, kSystemKey) && RefusesPasswordRead(request, name)) return kPasswordUnreadable;
    *variable = std::move(found);
    return kOk;
}

int16_t TEngineServerState::GetVariableValue(TRequestContext* context, const CText& name, const CText& scope,
                                             CText& value) {
    value.Clear();
    TEngineRequestContext* request = EngineContext(context);
    if (name.IsEmpty()) {
        if (request != nullptr) request->ReportError(kInvalidName, nullptr);
        return kInvalidName;
    }
    CText resolvedName(name), resolvedScope(scope);
    std::unique_ptr<Variable> variable;
    VariableStore* store = nullptr;
    const int16_t status = LookupVariable(context, resolvedName, resolvedScope, &variable, &store);
    if (status != kOk) return status;
    if (auto* scalar = dynamic_cast<Scalar*>(variable.get())) {
        value.Assign(scalar->GetData(), scalar->GetLength());
    } else if (request != nullptr && variable != nullptr) {
        value = request->MakeObjectReference(*variable);
    }
    // A setting that is unset or empty has its default.
    if (value.IsEmpty() && IsWord(resolvedScope, kSystemKey) && GetDefaultSetting(resolvedName, value))
        return kOk;
    return variable != nullptr ? kOk : kNotFound;
}

int16_t TEngineServerState::GetVariableBuffer(TRequestContext* context, const CText& name, const CText& scope,
                                              std::vector<char>& bytes) {
    bytes.clear();
    CText resolvedName(name), resolvedScope(scope);
    std::unique_ptr<Variable> variable;
    VariableStore* store = nullptr;
    const int16_t status = LookupVariable(context, resolvedName, resolvedScope, &variable, &store);
    if (status != kOk) return status;
    auto* scalar = dynamic_cast<Scalar*>(variable.get());
    if (scalar == nullptr) return kNotFound;
    if (scalar->GetLength() > 0) bytes.assign(scalar->GetData(), scalar->GetData() + scalar->GetLength());
    return kOk;
}

// Steps shared by every assignment: the name checked, the scope resolved to its key and store.
int16_t TEngineServerState::ResolveAssignment(TEngineRequestContext* context, CText& name, CText& scope,
                                              VariableStore*& store) {
    name.StripQuotes();
    if (name.IsEmpty()) {
        if (context != nullptr) context->ReportError(kInvalidName, nullptr);
        return kInvalidName;
    }
    if (IsWord(name, "__javaScriptContext")) {
        if (context != nullptr) context->ReportError(kInvalidName, Chars(name));
        return kInvalidName;
    }
    store = nullptr;
    int16_t status = LookupVariable(context, name, scope, nullptr, &store);
    if (context != nullptr) context->VariableAssigned(name);
    if (status != kOk) return status;
    if (scope.IsEmpty()) {
        CText defaultScope, none;
        GetVariableValue(context, CText("DefaultScope"), CText(), defaultScope);
        scope = defaultScope;
        if (!scope.IsEmpty()) {
            status = LookupVariable(context, none, scope, nullptr, &store);
            if (status != kOk) return status;
        }
        if (scope.IsEmpty()) {
            if (context != nullptr) context->GetUserKey(scope);
            store = &userStore_;
        }
    }
    if (store == nullptr) store = &userStore_;
    if (context == nullptr) return kOk;
    if (scope == context->GetCookieKey() && IsConfigurationName(CText(kSystemKey), name)) {
        context->ReportError(kConfigurationInCookie, Chars(name));
        return kConfigurationInCookie;
    }
    if (IsWord(scope, kSystemKey) && !IsConfigurationName(scope, name)) {
        context->ReportError(kNotConfigurationName, Chars(name));
        return kNotConfigurationName;
    }
    return kOk;
}

int16_t TEngineServerState::AssignVariable(TRequestContext* context, const CText& name, const CText& scope,
                                           const CText& value, const VariableAttributes* attributes) {
    TEngineRequestContext* request = EngineContext(context);
    CText resolvedName(name), resolvedScope(scope);
    VariableStore* store = nullptr;
    int16_t status = ResolveAssignment(request, resolvedName, resolvedScope, store);
    if (status != kOk) return status;
    if (request == nullptr && IsWord(resolvedScope, kSystemKey) &&
        !IsConfigurationName(resolvedScope, resolvedName))
        return kNotConfigurationName;
    const bool system = IsWord(resolvedScope, kSystemKey);
    if (request != nullptr && request->IsObjectReference(value)) {
        if (system && (status = CheckConfigurationPassword(request, resolvedName)) != kOk) return status;
        status = AssignArray(request, system ? localStore_ : *store, resolvedName, resolvedScope, value);
        if (status == kOk && system) WriteConfigurationFiles(request, resolvedName);
        return status;
    }
    if (system) {
        CText stored(value);
        if (request != nullptr) {
            status = AssignSystemValue(request, resolvedName, stored);
            if (status != kOk) return status;
        }
        status = StoreScalar(nullptr, localStore_, resolvedName, resolvedScope, Chars(stored),
                             stored.GetCharacterCount(), nullptr);
        if (request != nullptr) WriteConfigurationFiles(request, resolvedName);
        return status;
    }
    return StoreScalar(request, *store, resolvedName, resolvedScope, Chars(value), value.GetCharacterCount(),
                       attributes);
}

int16_t TEngineServerState::AssignVariableBuffer(TRequestContext* context, const CText& name,
                                                 const CText& scope, const char* bytes, uint32_t length) {
    TEngineRequestContext* request = EngineContext(context);
    CText resolvedName(name), resolvedScope(scope);
    VariableStore* store = nullptr;
    int16_t status = ResolveAssignment(request, resolvedName, resolvedScope, store);
    if (status != kOk) return status;
    if (!IsWord(resolvedScope, kSystemKey))
        return StoreScalar(request, *store, resolvedName, resolvedScope, bytes, length, nullptr);
    CText stored;
    stored.Assign(bytes, length);
    if (request != nullptr) {
        status = AssignSystemValue(request, resolvedName, stored);
        if (status != kOk) return status;
    }
    status = StoreScalar(nullptr, localStore_, resolvedName, resolvedScope, Chars(stored),
                         stored.GetCharacterCount(), nullptr);
    if (request != nullptr) WriteConfigurationFiles(request, resolvedName);
    return status;
}

// While a configuration password is set, a request changes the system scope only when its user scope
// holds the same password.
int16_t TEngineServerState::CheckConfigurationPassword(TEngineRequestContext* context, const CText& name) {
    std::unique_ptr<Variable> stored = GetFromStore(localStore_, CText("configPasswd"), kSystemKey);
    auto* password = dynamic_cast<Scalar*>(stored.get());
    if (password != nullptr && password->GetLength() > 0) {
        CText given, none;
        CText storedText;
        storedText.Assign(password->GetData(), password->GetLength());
        GetVariableValue(context, CText("configPasswd"), CText("user"), given);
        if (!storedText.EqualCase(given, true)) {
            context->ReportError(kWrongPassword, Chars(name));
            return kWrongPassword;
        }
    }
    return kOk;
}

// The password check and the setter of a system-scope assignment made through a request.
int16_t TEngineServerState::AssignSystemValue(TEngineRequestContext* context, const CText& name,
                                              CText& value) {
    if (const int16_t status = CheckConfigurationPassword(context, name); status != kOk) return status;
    return context->SetConfigurationValue(name, value) ? kOk : kValueRefused;
}

void TEngineServerState::WriteConfigurationFiles(TEngineRequestContext* context, const CText& name) {
    if (configurationWriteLock_) return;
    if (name.BeginsWithNoCase("dsConfig", 8) && name.GetCharacterCount() >= 8) {
        if (IsWord(name, "dsConfigFile")) WriteConfiguration(context);
        WriteDataSourceConfiguration(context);
        return;
    }
    WriteConfiguration(context);
}

int16_t TEngineServerState::StoreScalar(TEngineRequestContext* context, VariableStore& store,
                                        const CText& name, const CText& scope, const char* bytes,
                                        uint32_t length, const VariableAttributes* attributes) {
    std::unique_ptr<Variable> written;
    int32_t answer;
    {
        StoreLock lock(store);
        answer = store.SetScalarValue(&written, Chars(name), Chars(scope), bytes, length);
    }
    if (context != nullptr && (answer == 3 || answer == 4)) {
        const int16_t status = answer == 3 ? kSubscriptOutOfRange : kSubscriptOnScalar;
        context->ReportError(status, Chars(name));
        return status;
    }
    if (IsWord(name, "variableTimeout")) {
        StoreLock lock(store);
        store.SetUserTimeout(Chars(scope), static_cast<int32_t>(CText(bytes).ToUnsignedLong() * 60));
    }
    if (attributes != nullptr && written != nullptr) {
        written->SetAttributes(attributes->Clone());
        std::unique_ptr<Variable> again;
        StoreLock lock(store);
        if (store.StoreVariable(&again, *written) == 6) {
            if (context != nullptr) context->ReportError(kArrayShapesDiffer, Chars(name));
            return kArrayShapesDiffer;
        }
    }
    return kOk;
}

int16_t TEngineServerState::AssignArray(TEngineRequestContext* context, VariableStore& store,
                                        const CText& name, const CText& scope, const CText& reference) {
    std::unique_ptr<Variable> array = context->ResolveObjectReference(reference);
    if (array == nullptr) return kNotFound;
    std::unique_ptr<Variable> written;
    int32_t answer;
    {
        StoreLock lock(store);
        answer = store.StoreVariableAs(&written, Chars(name), Chars(scope), *array);
    }
    if (answer != 6) return kOk;
    std::string message = TextString(name) + " and " + array->Name();
    context->ReportError(kArrayShapesDiffer, message.c_str());
    return kArrayShapesDiffer;
}

int16_t TEngineServerState::PurgeVariables(TRequestContext* context, const CText& name, const CText& scope) {
    TEngineRequestContext* request = EngineContext(context);
    CText resolvedName(name), resolvedScope(scope);
    VariableStore* store = nullptr;
    const int16_t status = LookupVariable(context, resolvedName, resolvedScope, nullptr, &store);
    if (status != kOk) return status;
    if (IsWord(resolvedScope, kSystemKey)) {
        if (request != nullptr) request->ReportError(kSystemScopePurge, Chars(resolvedName));
        return kSystemScopePurge;
    }
    if (store == nullptr || resolvedScope.IsEmpty()) return kOk;
    StoreLock lock(*store);
    if (resolvedName.IsEmpty())
        store->DeleteUserReference(Chars(resolvedScope));
    else
        store->DeleteVariable(Chars(resolvedName), Chars(resolvedScope));
    return kOk;
}

bool TEngineServerState::IsConfigurationName(const CText& scope, const CText& name) {
    if (!IsWord(scope, kSystemKey)) return false;
    if (name.GetCharacterCount() >= 8 && name.BeginsWithNoCase("dsConfig", 8)) return true;
    for (const CText& configurationName : ConfigVariableNames)
        if (!configurationName.IsEmpty() && configurationName == name) return true;
    return false;
}

int32_t TEngineServerState::GetDebugMode(TRequestContext* context) {
    CText mode;
    GetVariableValue(context, CText("debugMode"), CText(), mode);
    if (IsWord(mode, "ForceOn")) return 1;
    if (IsWord(mode, "ForceOff")) return -1;
    return 0;
}
