// Variables and scopes of the server state: resolving a scope to its store and key, reading, assigning
// and purging.

#include "engine/EngineServerState.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "datasources/format/TextView.h"
#include "datasources/variables/ArrayHeap.h"
#include "datasources/variables/ScalarHeap.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "foundation/StringCatalogue.h"
#include "model/QueryDocument.h"

using namespace engine_status;

// Reads, assigns and purges variables held in two stores, a user store and a local store, where a
// variable is found by its name and a scope key. Reads go through Locate, which turns a scope word
// or key into a store and key and lets a VariableReader take what it needs while the store is
// locked. Assignments go through ResolveAssignment and end in StoreScalar or AssignArray; a
// request's change to the system scope must also pass the password check, and is followed by a
// note of the setting and a write of the configuration files. A request keeps the results of its
// searches, so stamps and store clocks are taken before a search starts.
std::atomic<bool> TransactionInProgress{false};
std::atomic<uint32_t> ProcessQueryTimeout{0};

namespace {

constexpr char kSystemKey[] = "system";
// The readers static_cast a variable by comparing GetKind with these two numbers, so they have to
// match what the stores' variables answer.
constexpr int32_t kScalarKind = 1;
constexpr int32_t kArrayKind = 2;

// A function-local static, so that a Location can still point at this text after Locate has
// returned.
const CText& SystemKey() {
    static const CText key(kSystemKey);
    return key;
}

// One store call under the store's mutex.
class StoreLock {
  public:
    explicit StoreLock(VariableStore& store) : store_(store) { store_.mutex.Lock(); }
    ~StoreLock() { store_.mutex.Unlock(); }
    // A copy would unlock the same mutex a second time when it is destroyed.
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

  private:
    VariableStore& store_;
};

// True when the store holds the variable; reader has read it then.
bool ReadFromStore(VariableStore& store, const char* name, const char* key, VariableReader& reader) {
    // The lock spans the whole read, so the reader works on the variable while the store is held.
    // Readers copy what they need and keep no reference to the variable.
    StoreLock lock(store);
    return store.ReadVariable(name, key, reader) == 1;
}

// A variable as text: a scalar's bytes; an array's object reference when there is a request to make one,
// else nothing.
class TextReader final : public VariableReader {
  public:
    // With a null request an array leaves out as it was. Locate and CheckConfigurationPassword
    // read that way, wanting a scalar's text or nothing.
    TextReader(TEngineRequestContext* request, CText& out) : request_(request), out_(out) {}
    void Read(const Variable& variable) override {
        readScalar = variable.GetKind() == kScalarKind;
        if (readScalar) {
            const auto& scalar = static_cast<const Scalar&>(variable);
            out_.Assign(scalar.GetData(), scalar.GetLength());
        } else if (request_ != nullptr) {
            out_ = request_->MakeObjectReference(variable);
        }
    }
    // Tells a scalar's bytes from an array's object reference, which look alike once in out.
    // SearchVariable keeps only the former.
    bool readScalar = false;

  private:
    TEngineRequestContext* request_;
    CText& out_;
};

// A scalar's bytes; an array leaves them empty.
class BytesReader final : public VariableReader {
  public:
    explicit BytesReader(std::vector<char>& out) : out_(out) {}
    void Read(const Variable& variable) override {
        isScalar = variable.GetKind() == kScalarKind;
        if (!isScalar) return;
        const auto& scalar = static_cast<const Scalar&>(variable);
        // An empty scalar leaves the bytes empty but still sets isScalar, so GetVariableBuffer can
        // answer kOk for it and kNotFound for an array.
        if (scalar.GetLength() > 0) out_.assign(scalar.GetData(), scalar.GetData() + scalar.GetLength());
    }
    // Stays false when Read does not run, so a missing variable and an array lead to the same
    // answer.
    bool isScalar = false;

  private:
    std::vector<char>& out_;
};

// A working copy of the variable, as the store would hand it out.
class CopyReader final : public VariableReader {
  public:
    void Read(const Variable& variable) override {
        // The kind picks the concrete class to copy into. Any other kind leaves copy null, which a
        // caller sees as no variable.
        if (variable.GetKind() == kScalarKind)
            copy = std::make_unique<ScalarHeap>(static_cast<const Scalar&>(variable));
        else if (variable.GetKind() == kArrayKind)
            copy = std::make_unique<ArrayHeap>(static_cast<const Array&>(variable), -1, -1);
    }
    std::unique_ptr<Variable> copy;
};

// The kind of the variable and an array's size.
class ShapeReader final : public VariableReader {
  public:
    void Read(const Variable& variable) override {
        shape.kind = variable.GetKind();
        // For anything but an array, rows and columns keep the defaults of VariableShape.
        if (shape.kind != kArrayKind) return;
        const auto& array = static_cast<const Array&>(variable);
        shape.rows = array.GetRows();
        shape.columns = array.GetColumns();
    }
    VariableShape shape;
};

// Reads nothing: a look-up that only asks whether the variable is there.
class PresenceReader final : public VariableReader {
  public:
    void Read(const Variable&) override {}
};

bool IsSystemKey(const CText& key) {
    // The length is compared first: sizeof counts the terminating zero, so "system" gives 7 - 1 =
    // 6, and a key of another length is turned away without comparing words.
    return key.GetCharacterCount() == sizeof kSystemKey - 1 && IsWord(key, kSystemKey);
}

// Has to list the same words as CanonicalScope. ScopedName copies only when this answers true, so
// a word missing here would reach Locate in its short form.
bool IsShortScope(const CText& scope) {
    return IsWord(scope, "sys") || IsWord(scope, "doc") || IsWord(scope, "usr");
}

// The short scope names become the long ones.
void CanonicalScope(CText& scope) {
    // Any other text, a long scope name or a key, passes through unchanged.
    if (IsWord(scope, "sys"))
        scope = kSystemKey;
    else if (IsWord(scope, "doc"))
        scope = "local";
    else if (IsWord(scope, "usr"))
        scope = "user";
}

// The configuration password is never handed to a request, whatever reads it (@VAR, a script).
bool RefusesPasswordRead(TEngineRequestContext* request, const CText& name) {
    // Without a request the read is made by the server itself and is let through.
    if (request == nullptr || !IsWord(name, "configPasswd")) return false;
    request->ReportError(kPasswordUnreadable, Chars(name));
    return true;
}

// Locate uses this to tell a DefaultScope that is a scope word from one that is a key in the user
// store.
bool IsScopeName(const CText& scope) {
    for (const char* name : {"user", "usr", "local", "doc", "domain", "cookie", "system", "sys"})
        if (IsWord(scope, name)) return true;
    return false;
}

}  // namespace

// A name and scope as a look-up takes them: the scope split off a scoped name, a short scope name made
// long. Both are copied only when one of them changes, which a plain name with or without a scope never
// does.
class TEngineServerState::ScopedName {
  public:
    // Holds pointers to the caller's texts, so both must outlive this object. With an empty scope,
    // "usr$city" becomes name "city" and scope "user". With a scope given, a dollar sign stays
    // part of the name.
    ScopedName(const CText& name, const CText& scope) : name_(&name), scope_(&scope) {
        const bool scoped = std::memchr(Chars(name), '$', name.GetCharacterCount()) != nullptr;
        // Two cases need no copy: no scope and no dollar sign in the name, or a scope that is not
        // one of the short words.
        if (scope.IsEmpty() ? !scoped : !IsShortScope(scope)) return;
        name_ = &bareName_.emplace(name);
        scope_ = &givenScope_.emplace(scope);
        if (scope.IsEmpty())
            SplitScopedName(*bareName_, *givenScope_);
        else
            CanonicalScope(*givenScope_);
    }
    // The pointers may refer to this object's own optionals, and a copied pointer would still
    // refer to the source object.
    ScopedName(const ScopedName&) = delete;
    ScopedName& operator=(const ScopedName&) = delete;
    const CText& Name() const { return *name_; }
    const CText& Scope() const { return *scope_; }

  private:
    std::optional<CText> bareName_, givenScope_;
    const CText* name_;
    const CText* scope_;
};

TEngineServerState::TEngineServerState(VariableStore& userStore, VariableStore& localStore,
                                       ConfigFile& configuration, const char* serverSection)
    : userStore_(userStore),
      localStore_(localStore),
      configuration_(configuration),
      serverSection_(serverSection) {
    // @RANDOM's sequence differs from one server start to the next.
    randomSeed_ = static_cast<uint32_t>(systemClock_.Now());
}

// Changes both texts in place. "doc$total" has its dollar sign at 3, so scope becomes "doc", then
// "local", and name becomes "total". Without a dollar sign, name stays and scope is only made
// long.
void TEngineServerState::SplitScopedName(CText& name, CText& scope) {
    const int32_t dollar = name.Find("$", 0, true);
    if (dollar >= 0) {
        // The scope is taken from the full name, so this has to come before the name is cut.
        scope = name;
        scope.SubString(0, static_cast<uint32_t>(dollar));
        name.SubString(static_cast<uint32_t>(dollar) + 1, name.GetCharacterCount());
    }
    CanonicalScope(scope);
}

// Works in stages: the scope is matched against the request's words and keys, then the system
// scope is handled, then a given scope is read from its one store, and without a scope the stores
// are searched in order. A null reader asks only where the variable belongs. where.key may point
// at scope or at a key held by the request, so it is good only as long as those are.
int16_t TEngineServerState::Locate(TEngineRequestContext* request, const CText& name, const CText& scope,
                                   VariableReader* reader, Location& where) {
    where = Location{nullptr, &scope, false};
    if (scope.IsEmpty() && name.IsEmpty()) return kOk;
    PresenceReader presence;
    // An unscoped search has to ask the stores even when the caller wants no value, because only a
    // hit tells which scope the name belongs to.
    VariableReader& read = reader != nullptr ? *reader : presence;
    if (request != nullptr && !scope.IsEmpty()) {
        const CText& userKey = request->UserKey();
        const CText& domainKey = request->GetDomainKey();
        // Each scope is recognised by its word or by the key itself, so a scope that was already
        // resolved to a request's key resolves to that key again.
        if (IsWord(scope, "user") || scope == userKey) {
            where = {&userStore_, &userKey};
        } else if (IsWord(scope, "local") || scope == request->GetLocalKey()) {
            where = {&localStore_, &request->GetLocalKey()};
        } else if (IsWord(scope, "domain") || (!domainKey.IsEmpty() && scope == domainKey)) {
            // The word "domain" has no key to stand for here. It is reported as an error instead
            // of being looked up under an empty key.
            if (domainKey.IsEmpty()) {
                request->ReportError(kNoDomainKey, Chars(name));
                return kInvalidKey;
            }
            where = {&userStore_, &domainKey};
        } else if (IsWord(scope, "cookie") || scope == request->GetCookieKey()) {
            where = {&localStore_, &request->GetCookieKey()};
        }
    }
    // Tests the resolved key, not the scope as written, so a key of the request that spells
    // "system" is handled by the system rules too.
    if (IsSystemKey(*where.key)) {
        where = {&localStore_, &SystemKey()};
        // Resolving the scope alone reveals no value, so the password rule is left out and an
        // assignment can still find its target.
        if (reader == nullptr) return kOk;
        if (RefusesPasswordRead(request, name)) return kPasswordUnreadable;
        where.found = ReadFromStore(localStore_, Chars(name), kSystemKey, read);
        return kOk;
    }
    // A scope without a name is resolved but not read. PurgeVariables relies on this for a whole
    // scope, and ResolveScope for the default scope. The store may still be null at this point.
    if (name.IsEmpty()) return kOk;
    if (!scope.IsEmpty()) {
        // A scope that matched no word or key above is itself taken as a key in the user store.
        // Without a request that goes for every scope but the system one.
        if (where.store == nullptr) where.store = &userStore_;
        if (reader != nullptr)
            where.found = ReadFromStore(*where.store, Chars(name), Chars(*where.key), read);
        return kOk;
    }
    if (request != nullptr) {
        // The order decides which variable wins: with "x" at both the local key and the user key,
        // the local one is read and the user one is not asked for.
        const std::pair<VariableStore*, const CText*> searchOrder[] = {
            {&localStore_, &request->GetLocalKey()},
            {&userStore_, &request->UserKey()},
            {&localStore_, &request->GetCookieKey()},
            {&userStore_, &request->GetDomainKey()},
        };
        for (const auto& [candidate, key] : searchOrder) {
            // An empty user or domain key means the request has no such scope, so there is nothing
            // to search under it.
            if (candidate == &userStore_ && key->IsEmpty()) continue;
            if (ReadFromStore(*candidate, Chars(name), Chars(*key), read)) {
                where = {candidate, key, true};
                break;
            }
        }
    }
    if (!where.found) {
        CText defaultScope;
        TextReader defaultScopeReader(nullptr, defaultScope);
        // The request's local DefaultScope goes before the system one. If the local one exists but
        // is empty, the system one is not asked and there is no default scope.
        if (request == nullptr ||
            !ReadFromStore(localStore_, "DefaultScope", Chars(request->GetLocalKey()), defaultScopeReader))
            ReadFromStore(localStore_, "DefaultScope", kSystemKey, defaultScopeReader);
        // A hit here sets only found: store stays null and key stays the empty scope.
        // SearchVariable, ReadVariableShape and GetDebugMode recognise a default-scope hit by that
        // null store, so filling it in would change what they keep and stamp.
        if (!defaultScope.IsEmpty() && !IsScopeName(defaultScope))
            where.found = ReadFromStore(userStore_, Chars(name), Chars(defaultScope), read);
        // The system scope comes last, so a request's own variable or one in the default scope
        // hides a setting of the same name.
        if (!where.found && ReadFromStore(localStore_, Chars(name), kSystemKey, read))
            where = {&localStore_, &SystemKey(), true};
    }
    if (reader == nullptr) return kOk;
    // Only the search shows that the hit lies in the system scope, so the reader has already taken
    // the value when it is refused. Callers have to drop what was read when the status is not kOk.
    if (IsSystemKey(*where.key) && RefusesPasswordRead(request, name)) return kPasswordUnreadable;
    return kOk;
}

// Name and scope are rewritten in place: the name loses its scope prefix and scope ends as the
// resolved key. With a null variable only the store and key are worked out.
int16_t TEngineServerState::LookupVariable(TRequestContext* context, CText& name, CText& scope,
                                           std::unique_ptr<Variable>* variable, VariableStore** store) {
    if (variable != nullptr) variable->reset();
    *store = nullptr;
    if (scope.IsEmpty())
        SplitScopedName(name, scope);
    else
        CanonicalScope(scope);
    CopyReader reader;
    Location where;
    const int16_t status =
        Locate(EngineContext(context), name, scope, variable != nullptr ? &reader : nullptr, where);
    *store = where.store;
    // Locate leaves key pointing at scope itself when nothing replaced it, and then there is
    // nothing to copy.
    if (where.key != &scope) scope = *where.key;
    // On a refusal the copy stays in the reader and is destroyed with it, so the caller gets no
    // password.
    if (status == kOk && variable != nullptr) *variable = std::move(reader.copy);
    return status;
}

int16_t TEngineServerState::GetVariableValue(TRequestContext* context, const CText& name, const CText& scope,
                                             CText& value) {
    TEngineRequestContext* request = EngineContext(context);
    if (name.IsEmpty()) {
        value.Clear();
        if (request != nullptr) request->ReportError(kInvalidName, nullptr);
        return kInvalidName;
    }
    // Kept results depend on the user key, so until that is known the search runs each time. The
    // null reference tells SearchVariable to keep nothing.
    if (request == nullptr || !request->UserKeyKnown())
        return SearchVariable(request, name, scope, nullptr, value);
    const VariableReference reference = VariableReference::Of(ViewOf(name), ViewOf(scope));
    if (const VariableSlots::Slot* kept = FindKeptRead(*request, reference)) return ReadKept(*kept, value);
    return SearchVariable(request, name, scope, &reference, value);
}

// Only the reference's name goes into the search, with an empty scope, so a prefix such as "usr$"
// is split off there.
int16_t TEngineServerState::ReadVariable(TEngineRequestContext& request, const VariableReference& reference,
                                         CText& value) {
    if (const VariableSlots::Slot* kept = FindKeptRead(request, reference)) return ReadKept(*kept, value);
    CText name;
    name.Assign(reference.name.data(), static_cast<uint32_t>(reference.name.size()));
    return SearchVariable(&request, name, CText(), request.UserKeyKnown() ? &reference : nullptr, value);
}

int16_t TEngineServerState::ReadKept(const VariableSlots::Slot& kept, CText& value) {
    value.Assign(kept.Value().data(), static_cast<uint32_t>(kept.Value().size()));
    // A search that found nothing can be kept as well, and this repeats its kNotFound without
    // asking the stores.
    return kept.Found() ? kOk : kNotFound;
}

// A null kept means the result is only returned. The answer is kOk for a setting that is not
// stored but has a default, although where.found is false then.
int16_t TEngineServerState::SearchVariable(TEngineRequestContext* request, const CText& name,
                                           const CText& scope, const VariableReference* kept, CText& value) {
    value.Clear();
    // Taken before the search for the same reason as the clocks below: taken afterwards, it could
    // cover a write that the search did not see.
    const VariableSlots::Stamp stamp = kept != nullptr ? StoresStamp() : VariableSlots::Stamp();
    // The store clocks before the search: a variable found is stamped with this unit or a later one.
    const uint32_t userClock = kept != nullptr ? userStore_.GetClockUnit() : 0;
    const uint32_t localClock = kept != nullptr ? localStore_.GetClockUnit() : 0;
    const ScopedName scoped(name, scope);
    TextReader reader(request, value);
    Location where;
    const int16_t status = Locate(request, scoped.Name(), scoped.Scope(), &reader, where);
    if (status != kOk) {
        // Locate may have filled value before it refused the password.
        value.Clear();
        return status;
    }
    // A setting that is unset or empty has its default.
    if (value.IsEmpty() && IsSystemKey(*where.key) && GetDefaultSetting(scoped.Name(), value)) return kOk;
    // Kept: a scalar found in a scope's store, or nothing found. Settings (defaults, the password) and
    // arrays (each read makes an object reference) are read anew.
    const bool keep = where.found ? reader.readScalar && where.store != nullptr && !IsSystemKey(*where.key)
                                  : !IsSystemKey(*where.key);
    if (kept != nullptr && keep) {
        // A search that finds nothing reads the default scope from the local store, stamping the user
        // reference it is read under.
        const VariableStore& stamped = where.found ? *where.store : localStore_;
        // The clock has to belong to the store named as stamped: a hit in the user store goes with
        // userClock, a miss with localClock.
        request->VariableReads().Keep(stamp, *kept, ViewOf(value), where.found, stamped,
                                      &stamped == &userStore_ ? userClock : localClock);
    }
    return where.found ? kOk : kNotFound;
}

VariableShape TEngineServerState::ReadVariableShape(TEngineRequestContext& request, const CText& name,
                                                    const CText& scope) {
    ShapeReader reader;
    // A name that is an object reference stands for the array itself, so no store is searched. A
    // reference that resolves to nothing gives the default shape.
    if (request.IsObjectReference(name)) {
        if (const std::unique_ptr<Variable> referred = request.ResolveObjectReference(name)) reader.Read(*referred);
        return reader.shape;
    }
    const VariableReference reference = VariableReference::Of(ViewOf(name), ViewOf(scope));
    if (const VariableSlots::Slot* kept = FindKeptShape(request, reference)) return kept->Shape();
    const bool keeps = request.UserKeyKnown() && !request.TakesGeneralPathsOnly();
    // As in SearchVariable, the stamp and both clocks come before the search, since it is not yet
    // known which store will answer.
    const VariableSlots::Stamp stamp = StoresStamp();
    const uint32_t userClock = userStore_.GetClockUnit();
    const uint32_t localClock = localStore_.GetClockUnit();
    const ScopedName scoped(name, scope);
    Location where;
    // Returns a fresh shape, since the reader may have been filled before a refusal.
    if (Locate(&request, scoped.Name(), scoped.Scope(), &reader, where) != kOk) return {};
    // Kept as a value read keeps: an array (its shape) found in a scope's store, or nothing found. A scalar
    // is left to the read of its value.
    if (!keeps || IsSystemKey(*where.key) || (where.found && where.store == nullptr)) return reader.shape;
    const VariableStore& stamped = where.found ? *where.store : localStore_;
    const uint32_t clockBefore = &stamped == &userStore_ ? userClock : localClock;
    if (reader.shape.kind == kArrayKind)
        request.VariableReads().KeepShape(stamp, reference, reader.shape, stamped, clockBefore);
    else if (!where.found)
        request.VariableReads().Keep(stamp, reference, {}, false, stamped, clockBefore);
    return reader.shape;
}

// Reads the stores anew each time, without the request's kept reads, and does not fall back to a
// setting's default as SearchVariable does.
int16_t TEngineServerState::GetVariableBuffer(TRequestContext* context, const CText& name, const CText& scope,
                                              std::vector<char>& bytes) {
    bytes.clear();
    const ScopedName scoped(name, scope);
    BytesReader reader(bytes);
    Location where;
    const int16_t status = Locate(EngineContext(context), scoped.Name(), scoped.Scope(), &reader, where);
    if (status != kOk) {
        bytes.clear();
        return status;
    }
    return reader.isScalar ? kOk : kNotFound;
}

// An assignment's name and scope as the store takes them: the name without one more pair of quotes, the
// scope resolved to its key. A text is copied only when its resolution changes it, which a plain name under
// a scope word the request resolved before never does.
class TEngineServerState::AssignmentTarget {
  public:
    AssignmentTarget(const CText& name, const CText& scope) : name_(&name), scope_(&scope) {}
    AssignmentTarget(const AssignmentTarget&) = delete;
    AssignmentTarget& operator=(const AssignmentTarget&) = delete;
    const CText& Name() const { return *name_; }
    const CText& Scope() const { return *scope_; }
    // The first call copies the text and points Name at the copy, and later calls return that same
    // copy. A reference taken from Name before the first edit still shows the old text.
    CText& EditName() {
        if (!nameCopy_) name_ = &nameCopy_.emplace(*name_);
        return *nameCopy_;
    }
    CText& EditScope() {
        if (!scopeCopy_) scope_ = &scopeCopy_.emplace(*scope_);
        return *scopeCopy_;
    }
    // The scope's key, a text that outlasts the assignment.
    void TakeKey(const CText& key) { scope_ = &key; }
    VariableStore* store = nullptr;

  private:
    std::optional<CText> nameCopy_, scopeCopy_;
    const CText* name_;
    const CText* scope_;
};

// Steps shared by every assignment: the name checked, the scope resolved to its key and store.
int16_t TEngineServerState::ResolveAssignment(TEngineRequestContext* context, AssignmentTarget& target) {
    if (target.Name().IsQuoted()) target.EditName().StripQuotes();
    // Checked after the quotes are gone, so a name of nothing but a pair of quotes is refused as
    // well.
    if (target.Name().IsEmpty()) {
        if (context != nullptr) context->ReportError(kInvalidName, nullptr);
        return kInvalidName;
    }
    if (IsWord(target.Name(), "__javaScriptContext")) {
        if (context != nullptr) context->ReportError(kInvalidName, Chars(target.Name()));
        return kInvalidName;
    }
    // A kept resolution can replace ResolveScope because it is used only with a scope given, and
    // then LookupVariable leaves the name alone.
    if (!TakeKeptScope(context, target)) {
        const int16_t status = ResolveScope(context, target);
        if (status != kOk) return status;
    }
    if (context == nullptr) return kOk;
    // Taken only now, since resolving may point the target at other texts.
    const CText& name = target.Name();
    const CText& scope = target.Scope();
    // The system key is passed in place of the real scope, because IsConfigurationName answers
    // false for any other scope and the question here is about the name alone.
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

// What a word resolved to serves while the user key is known (working it out changes the keys), and never
// on the general paths.
bool TEngineServerState::TakeKeptScope(TEngineRequestContext* context, AssignmentTarget& target) {
    if (context == nullptr || target.Scope().IsEmpty() || context->TakesGeneralPathsOnly() ||
        !context->UserKeyKnown())
        return false;
    const ScopeResolutions::Resolution* kept = context->AssignmentScopes().Find(ViewOf(target.Scope()));
    if (kept == nullptr) return false;
    target.store = kept->store;
    target.TakeKey(kept->key);
    return true;
}

int16_t TEngineServerState::ResolveScope(TEngineRequestContext* context, AssignmentTarget& target) {
    // Views the caller's text, so it still shows the word as written after LookupVariable has
    // rewritten the copy made by EditScope. Keep needs that word below.
    const std::string_view scopeWord = ViewOf(target.Scope());
    CText& name = target.EditName();
    CText& scope = target.EditScope();
    VariableStore*& store = target.store;
    store = nullptr;
    // Without a scope this searches for an existing variable, so an unscoped assignment overwrites
    // it where it lives: "x" found at the cookie key is written there again. A hit under the
    // default scope leaves scope empty and goes on to the block below.
    int16_t status = LookupVariable(context, name, scope, nullptr, &store);
    if (status != kOk) return status;
    // A word that comes to no key (the user scope while the user key is empty) is left to the default scope;
    // a write of the system scope may change the keys while it runs (a user key template), so its
    // resolution is not kept either.
    const bool byKeysAlone = !scopeWord.empty() && !scope.IsEmpty() && !IsSystemKey(scope);
    if (scope.IsEmpty()) {
        CText defaultScope, none;
        GetVariableValue(context, CText("DefaultScope"), CText(), defaultScope);
        scope = defaultScope;
        if (!scope.IsEmpty()) {
            // DefaultScope may hold a word such as "local", so it is resolved like any scope. The
            // empty name keeps this from looking up a variable.
            status = LookupVariable(context, none, scope, nullptr, &store);
            if (status != kOk) return status;
        }
        // With no default scope either, the variable goes to the request's user key.
        if (scope.IsEmpty()) {
            if (context != nullptr) context->GetUserKey(scope);
            store = &userStore_;
        }
    }
    // Needed when the default scope is a plain key: looked up with an empty name, it returns
    // before Locate has set a store.
    if (store == nullptr) store = &userStore_;
    if (byKeysAlone && context != nullptr && !context->TakesGeneralPathsOnly() && context->UserKeyKnown())
        context->AssignmentScopes().Keep(scopeWord, store, scope);
    return kOk;
}

// A value takes one of three ways: an object reference stores the array it stands for, a system
// value goes through the setting's setter, and anything else is stored as a scalar. Attributes are
// used only on the last way.
int16_t TEngineServerState::AssignVariable(TRequestContext* context, const CText& name, const CText& scope,
                                           const CText& value, const VariableAttributes* attributes) {
    TEngineRequestContext* request = EngineContext(context);
    AssignmentTarget target(name, scope);
    int16_t status = ResolveAssignment(request, target);
    if (status != kOk) return status;
    const CText& resolvedName = target.Name();
    const CText& resolvedScope = target.Scope();
    VariableStore* store = target.store;
    // ResolveAssignment makes this check only when there is a request to report to.
    if (request == nullptr && IsWord(resolvedScope, kSystemKey) &&
        !IsConfigurationName(resolvedScope, resolvedName))
        return kNotConfigurationName;
    const bool system = IsWord(resolvedScope, kSystemKey);
    if (request != nullptr && request->IsObjectReference(value)) {
        // AssignArray does not check the password, so it is done here before anything is stored.
        if (system && (status = CheckConfigurationPassword(request, resolvedName)) != kOk) return status;
        status = AssignArray(request, system ? localStore_ : *store, resolvedName, resolvedScope, value);
        if (status == kOk && system) {
            NoteSetByRequest(resolvedName);
            WriteConfigurationFiles(request, resolvedName);
        }
        return status;
    }
    if (system) {
        // A copy, because the setter takes the text by reference and may change it. What the
        // setter leaves is what gets stored.
        CText stored(value);
        if (request != nullptr) {
            status = AssignSystemValue(request, resolvedName, stored);
            if (status != kOk) return status;
        }
        status = StoreScalar(nullptr, localStore_, resolvedName, resolvedScope, Chars(stored),
                             stored.GetCharacterCount(), nullptr);
        if (request != nullptr) {
            // Has to follow the store write, since it reads the written variable's serial back
            // from the store.
            NoteSetByRequest(resolvedName);
            WriteConfigurationFiles(request, resolvedName);
        }
        return status;
    }
    return StoreScalar(request, *store, resolvedName, resolvedScope, Chars(value), value.GetCharacterCount(),
                       attributes);
}

// Follows AssignVariable, but takes the bytes as they are: it does not look for an object
// reference, so it cannot store an array.
int16_t TEngineServerState::AssignVariableBuffer(TRequestContext* context, const CText& name,
                                                 const CText& scope, const char* bytes, uint32_t length) {
    TEngineRequestContext* request = EngineContext(context);
    AssignmentTarget target(name, scope);
    int16_t status = ResolveAssignment(request, target);
    if (status != kOk) return status;
    const CText& resolvedName = target.Name();
    const CText& resolvedScope = target.Scope();
    VariableStore* store = target.store;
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
    if (request != nullptr) {
        NoteSetByRequest(resolvedName);
        WriteConfigurationFiles(request, resolvedName);
    }
    return status;
}

// While a configuration password is set, a request changes the system scope only when its user scope
// holds the same password.
int16_t TEngineServerState::CheckConfigurationPassword(TEngineRequestContext* context, const CText& name) {
    CText stored;
    TextReader storedReader(nullptr, stored);
    // Read straight from the store, since GetVariableValue refuses to hand this name out of the
    // system scope to a request.
    ReadFromStore(localStore_, "configPasswd", kSystemKey, storedReader);
    // An empty or missing password means that none is set, and the change goes through.
    if (!stored.IsEmpty()) {
        CText given;
        GetVariableValue(context, CText("configPasswd"), CText("user"), given);
        if (!stored.EqualCase(given, true)) {
            context->ReportError(kWrongPassword, Chars(name));
            return kWrongPassword;
        }
    }
    return kOk;
}

// The password check and the setter of a system-scope assignment made through a request.
int16_t TEngineServerState::AssignSystemValue(TEngineRequestContext* context, const CText& name,
                                              CText& value) {
    // The setter runs only after the password has matched, so a refused request changes nothing
    // through it.
    if (const int16_t status = CheckConfigurationPassword(context, name); status != kOk) return status;
    return context->SetConfigurationValue(name, value) ? kOk : kValueRefused;
}

void TEngineServerState::WriteConfigurationFiles(TEngineRequestContext* context, const CText& name) {
    if (configurationWriteLock_) return;
    // A "dsConfig" name concerns the data source configuration: "dsConfigFile" writes both
    // configurations, another name with that prefix only the data source one. Names without the
    // prefix write only the main one.
    if (name.BeginsWithNoCase("dsConfig", 8) && name.GetCharacterCount() >= 8) {
        if (IsWord(name, "dsConfigFile")) WriteConfiguration(context);
        WriteDataSourceConfiguration(context);
        return;
    }
    WriteConfiguration(context);
}

void TEngineServerState::NoteWriteOf(const CText& name) {
    // A cell of an array named so counts too.
    constexpr uint32_t kLength = 9;
    // Compares the first 9 characters, so "debugMode[1]" counts. A longer name that merely starts
    // this way counts too and moves the counter without need.
    if (name.GetCharacterCount() >= kLength && name.BeginsWithNoCase("debugMode", kLength))
        ++debugModeWrites_;
}

int16_t TEngineServerState::StoreScalar(TEngineRequestContext* context, VariableStore& store,
                                        const CText& name, const CText& scope, const char* bytes,
                                        uint32_t length, const VariableAttributes* attributes) {
    // The working copy is asked for only to give it the attributes.
    std::unique_ptr<Variable> written;
    VariableSlots::Write write{&store == &userStore_, 0, 0, ViewOf(name)};
    int32_t answer;
    {
        // The counts before and after are read under the same lock as the write, so no other
        // holder of that lock can change the store between them.
        StoreLock lock(store);
        write.countBefore = store.GetChangeCount();
        // The local store's clock is taken whichever store is written, because FollowOwnWrite
        // names only the local store as stamped.
        write.clockBefore = localStore_.GetClockUnit();
        answer = store.SetScalarValue(attributes != nullptr ? &written : nullptr, Chars(name), Chars(scope),
                                      bytes, length);
        write.countAfter = store.GetChangeCount();
    }
    // Counted after the write. Counting first would let GetDebugMode take the new count and still
    // read the old value, which would then pass as current.
    NoteWriteOf(name);
    // Only a plain write that was stored is followed. With attributes the variable is stored a
    // second time below.
    if (context != nullptr && attributes == nullptr && answer == VariableStore::kStored)
        FollowOwnWrite(*context, write, store, scope, std::string_view(bytes, length));
    if (context != nullptr && (answer == 3 || answer == 4)) {
        const int16_t status = answer == 3 ? kSubscriptOutOfRange : kSubscriptOnScalar;
        context->ReportError(status, Chars(name));
        return status;
    }
    // Writing this name also sets the timeout of the whole scope key in that store. The number is
    // multiplied by 60, so "20" sets 1200.
    if (IsWord(name, "variableTimeout")) {
        StoreLock lock(store);
        store.SetUserTimeout(Chars(scope), static_cast<int32_t>(CText(bytes).ToUnsignedLong() * 60));
    }
    if (attributes != nullptr && written != nullptr) {
        // The working copy gets its own clone of the attributes and has to be stored back, since
        // changing the copy does not change the store.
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

void TEngineServerState::FollowOwnWrite(TEngineRequestContext& request, VariableSlots::Write& write,
                                        const VariableStore& store, const CText& scope,
                                        std::string_view value) {
    // A variable at the request's local key is the first an unscoped search asks.
    const bool searchedFirst = &store == &localStore_ && scope == request.GetLocalKey();
    if (searchedFirst) {
        // Points at this function's own parameter, so it holds only until the return. FollowWrite
        // is called before that.
        write.unscopedValue = &value;
        write.stamped = &localStore_;
    }
    request.VariableReads().FollowWrite(write);
}

int16_t TEngineServerState::AssignArray(TEngineRequestContext* context, VariableStore& store,
                                        const CText& name, const CText& scope, const CText& reference) {
    std::unique_ptr<Variable> array = context->ResolveObjectReference(reference);
    // A reference that no longer resolves ends here, before anything is written.
    if (array == nullptr) return kNotFound;
    std::unique_ptr<Variable> written;
    int32_t answer;
    {
        StoreLock lock(store);
        // Stored under the assignment's name and scope, not under those the array carries.
        answer = store.StoreVariableAs(&written, Chars(name), Chars(scope), *array);
    }
    NoteWriteOf(name);
    if (answer != 6) return kOk;
    std::string message = TextString(name) + " and " + array->Name();
    context->ReportError(kArrayShapesDiffer, message.c_str());
    return kArrayShapesDiffer;
}

// Applies the rules of an assignment to a change of an array, taking the array's own user
// reference as the resolved scope key. It changes nothing itself. ArrayChanged does the work that
// follows a change.
int16_t TEngineServerState::CheckArrayChange(TEngineRequestContext& request, const CText& name,
                                             const Variable& array) {
    const CText key(array.UserReference().c_str());
    if (IsWord(name, "__javaScriptContext")) {
        request.ReportError(kInvalidName, Chars(name));
        return kInvalidName;
    }
    if (IsWord(key, Chars(request.GetCookieKey())) && IsConfigurationName(CText(kSystemKey), name)) {
        request.ReportError(kConfigurationInCookie, Chars(name));
        return kConfigurationInCookie;
    }
    if (!IsSystemKey(key)) return kOk;
    if (!IsConfigurationName(key, name)) {
        request.ReportError(kNotConfigurationName, Chars(name));
        return kNotConfigurationName;
    }
    return CheckConfigurationPassword(&request, name);
}

// Belongs after the change has reached the store, because NoteSetByRequest takes the serial from
// there. Outside the system scope only the debug mode counter matters.
void TEngineServerState::ArrayChanged(TEngineRequestContext& request, const CText& name,
                                      const Variable& array) {
    NoteWriteOf(name);
    if (!IsSystemKey(CText(array.UserReference().c_str()))) return;
    NoteSetByRequest(name);
    WriteConfigurationFiles(&request, name);
}

namespace {

// The settings whose system value is read as markup and expanded.
bool IsMarkupSetting(std::string_view name) {
    static constexpr std::string_view kNames[] = {"httpHeader", "userKey", "altuserKey", "APrefix", "ASuffix",
                                                  "RPrefix",    "RSuffix", "CPrefix",    "CSuffix"};
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](std::string_view known) { return IsWord(name, known); });
}

}  // namespace

// Gives a variable of its own that stays usable after the lock is released, or null when the
// setting is not stored.
std::unique_ptr<Variable> TEngineServerState::SystemVariable(std::string_view name) {
    std::unique_ptr<Variable> variable;
    StoreLock lock(localStore_);
    // A string_view need not end in a zero, so the name goes through a string that lives until the
    // call is done.
    localStore_.GetVariable(std::string(name).c_str(), kSystemKey, &variable);
    return variable;
}

void TEngineServerState::NoteSetByRequest(const CText& name) {
    // A subscript writes a cell of an array of that name.
    const std::string_view bare = ViewOf(name).substr(0, ViewOf(name).find('['));
    if (!IsMarkupSetting(bare)) return;
    // Read before setByRequestMutex_ is taken, so the store's mutex and this one are not held
    // together. IsSetByRequest keeps them apart as well.
    const std::unique_ptr<Variable> stored = SystemVariable(bare);
    if (stored == nullptr) return;
    std::lock_guard<std::mutex> lock(setByRequestMutex_);
    // A later write through a request replaces the serial, so only the latest one counts.
    setByRequest_[std::string(bare)] = stored->GetSerial();
}

// True when the stored setting is still the one a request wrote and, for a scalar, value equals
// its bytes. An array is judged by its serial alone.
bool TEngineServerState::IsSetByRequest(std::string_view name, std::string_view value) {
    int32_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(setByRequestMutex_);
        const auto noted = setByRequest_.find(std::string(name));
        if (noted == setByRequest_.end()) return false;
        serial = noted->second;
    }
    // The store stamps each write: a value written since, by the host, is not the request's.
    const std::unique_ptr<Variable> current = SystemVariable(name);
    if (current == nullptr || current->GetSerial() != serial) return false;
    const auto* scalar = dynamic_cast<const Scalar*>(current.get());
    return scalar == nullptr || std::string_view(scalar->GetData(), scalar->GetLength()) == value;
}

int16_t TEngineServerState::PurgeVariables(TRequestContext* context, const CText& name, const CText& scope) {
    TEngineRequestContext* request = EngineContext(context);
    CText resolvedName(name), resolvedScope(scope);
    VariableStore* store = nullptr;
    // An unscoped name is searched for as in a read, so the first scope that holds it is the one
    // purged.
    const int16_t status = LookupVariable(context, resolvedName, resolvedScope, nullptr, &store);
    if (status != kOk) return status;
    if (IsWord(resolvedScope, kSystemKey)) {
        if (request != nullptr) request->ReportError(kSystemScopePurge, Chars(resolvedName));
        return kSystemScopePurge;
    }
    // Nothing was resolved to purge, for example an unscoped name found nowhere. That counts as
    // success.
    if (store == nullptr || resolvedScope.IsEmpty()) return kOk;
    {
        StoreLock lock(*store);
        // An empty name with a scope removes everything stored under that key.
        if (resolvedName.IsEmpty())
            store->DeleteUserReference(Chars(resolvedScope));
        else
            store->DeleteVariable(Chars(resolvedName), Chars(resolvedScope));
    }
    // A whole scope may hold "debugMode".
    ++debugModeWrites_;
    return kOk;
}

bool TEngineServerState::IsConfigurationName(const CText& scope, const CText& name) {
    if (!IsWord(scope, kSystemKey)) return false;
    if (name.GetCharacterCount() >= 8 && name.BeginsWithNoCase("dsConfig", 8)) return true;
    // Runs before ConfigVariableNames is read. The prefix test above needs no list and so comes
    // first.
    BuildTagDictionaryOnce();
    for (const CText& configurationName : ConfigVariableNames)
        if (!configurationName.IsEmpty() && configurationName == name) return true;
    return false;
}

// Answers 1 for "ForceOn", -1 for "ForceOff" and 0 for anything else, including no variable. The
// stamp tells the caller what the answer was based on.
int32_t TEngineServerState::GetDebugMode(TRequestContext* context, DebugModeStamp& stamp) {
    // Taken before the read, so a write that lands during the search leaves the stamp older than
    // the change.
    stamp = {debugModeWrites_.load(), userStore_.GetClockUnit(), localStore_.GetClockUnit()};
    static const CText name("debugMode");
    const CText scope;
    CText mode;
    TEngineRequestContext* request = EngineContext(context);
    TextReader reader(request, mode);
    Location where;
    // The status is not needed: a failed search leaves mode empty, which ends in 0.
    Locate(request, name, scope, &reader, where);
    // Found under the default scope, the variable has no store of its own: the search stamped the user
    // store's reference and the local store's default scope. A search that finds nothing reads the default
    // scope too.
    stamp.stampedUser = where.found && where.store != &localStore_;
    // Found in the local store: local only. Found in the user store: user only. Found under the
    // default scope, with a null store: both. Not found: local only.
    stamp.stampedLocal = !where.found || where.store != &userStore_;
    if (IsWord(mode, "ForceOn")) return 1;
    if (IsWord(mode, "ForceOff")) return -1;
    return 0;
}
