// What the browser sent (arguments, request values, cookies), the request's user key, object references
// to array variables, temporary names, the current date and time and the navigation form.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "datasources/variables/ArrayHeap.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/FindCookieValue.h"
#include "foundation/EncodeDecode.h"
#include "foundation/StringCatalogue.h"
#include "model/TagDictionary.h"
#include "model/TagIterator.h"
#include "model/specs/SearchSpecification.h"

namespace {

constexpr int32_t kCookieHeaderIndex = 19;
// Names and user references in an object reference are cut to this many characters.
constexpr uint32_t kReferencePartLength = 63;

// Finds the first "@__REF" tag of text; false when there is none.
bool FindReferenceTag(CTagIterator& tags) {
    return tags.FindTag("@__REF");
}

void ExpandBody(TEngineRequestContext& context, CText& text) {
    context.ExpandMetaTags(text, -1, 0, 0, 1, 0);
}

void ExpandAttribute(TEngineRequestContext& context, CText& text) {
    context.ExpandMetaTags(text, -1, 0, 0, 0, 0);
}

// One integer conversion of a label format: flags, a width and a precision of at most three digits
// each, an optional length and d, i or u. Answers the characters it spans from the "%", 0 when the
// conversion at format is anything else.
size_t IntegerConversionLength(const char* format) {
    const char* p = format + 1;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    auto digits = [&p] {
        int count = 0;
        while (IsAsciiDigit(*p) && count <= 3) ++p, ++count;
        return count <= 3;
    };
    if (!digits()) return 0;
    if (*p == '.') {
        ++p;
        if (!digits()) return 0;
    }
    while (*p == 'h' || *p == 'l') ++p;
    if (*p != 'd' && *p != 'i' && *p != 'u') return 0;
    return static_cast<size_t>(p - format) + 1;
}

// The label of a navigation button. The format comes from the page: it is used only when it holds
// exactly one integer conversion besides "%%" (which gives "%"); any other format is shown as written,
// so no conversion ever reads an argument that is not there.
std::string FormatLabel(const CText& format, int32_t number) {
    const std::string written(Chars(format), format.GetCharacterCount());
    std::string label;
    int conversions = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] != '%') {
            label += written[i];
        } else if (i + 1 < written.size() && written[i + 1] == '%') {
            label += '%';
            ++i;
        } else {
            const size_t length = IntegerConversionLength(written.c_str() + i);
            if (length == 0 || ++conversions > 1) return written;
            // Rebuilt with the flags, width and precision as written and a length that fits the number.
            std::string conversion = written.substr(i, length - 1);
            while (!conversion.empty() && (conversion.back() == 'h' || conversion.back() == 'l')) conversion.pop_back();
            conversion += "lld";
            const int size = std::snprintf(nullptr, 0, conversion.c_str(), static_cast<long long>(number));
            std::string digits(static_cast<size_t>(size) + 1, '\0');
            std::snprintf(digits.data(), digits.size(), conversion.c_str(), static_cast<long long>(number));
            label += digits.c_str();
            i += length - 1;
        }
    }
    return conversions == 1 ? label : written;
}

}  // namespace

// ---- Arguments.

void TEngineRequestContext::AddArgument(ArgumentList& list, const CText& name, const CText& value) {
    list[TextString(name)].push_back(value);
}

void TEngineRequestContext::AddSearchArgument(const CText& name, const CText& value) {
    AddArgument(searchArguments_, name, value);
    AddArgument(arguments_, name, value);
}

void TEngineRequestContext::AddPostArgument(const CText& name, const CText& value) {
    AddArgument(postArguments_, name, value);
    AddArgument(arguments_, name, value);
}

bool TEngineRequestContext::FindArgument(const ArgumentList& list, const CText& name, CText& out) {
    const auto found = list.find(TextString(name));
    if (found == list.end() || found->second.empty()) {
        out.Clear();
        return false;
    }
    out = found->second.front();
    return true;
}

void TEngineRequestContext::GetPostArgument(const CText& name, CText& out) {
    if (FindArgument(postArguments_, name, out) || GetLogLevel() < 3) return;
    WriteLog(("[Warning] Missing post argument: " + TextString(name)).c_str());
}

void TEngineRequestContext::GetArgument(const CText& name, CText& out) {
    if (FindArgument(arguments_, name, out) || GetLogLevel() < 3) return;
    WriteLog(("[Warning] Missing argument: " + TextString(name)).c_str());
}

void TEngineRequestContext::GetSearchArgument(const CText& name, CText& out) {
    FindArgument(searchArguments_, name, out);
}

std::vector<CText> TEngineRequestContext::GetArgumentValues(ArgumentKind kind, const CText& name) const {
    const ArgumentList& list = kind == ArgumentKind::Search ? searchArguments_
                               : kind == ArgumentKind::Post ? postArguments_
                                                            : arguments_;
    const auto found = list.find(TextString(name));
    return found != list.end() ? found->second : std::vector<CText>();
}

std::vector<CText> TEngineRequestContext::GetArgumentNames(ArgumentKind kind) const {
    const ArgumentList& list = kind == ArgumentKind::Search ? searchArguments_
                               : kind == ArgumentKind::Post ? postArguments_
                                                            : arguments_;
    std::vector<CText> names;
    for (const auto& [name, values] : list) names.emplace_back(name.c_str());
    return names;
}

// ---- Request values.

void TEngineRequestContext::GetRequestValue(const CText& name, const CText& cookieName, CText& out) {
    out.Clear();
    for (int32_t index = 0; index < kRequestValueCount; ++index) {
        const char* valueName = nullptr;
        if (!FindBuiltInString(kStringGroupRequestVariables, static_cast<int16_t>(index + 1), &valueName) ||
            !IsWord(name, valueName))
            continue;
        out = requestValues_[index];
        if (index != kCookieHeaderIndex || cookieName.IsEmpty()) return;
        CText wanted(cookieName);
        ExpandBody(*this, wanted);
        wanted.StripQuotes();
        const CText header(out);
        FindCookieValue(header, wanted, out);
        TEncodeDecode(&out).Decode(EncodingUrl);
        return;
    }
}

void TEngineRequestContext::GetRequestValueByIndex(int32_t index, CText& out) const {
    if (index >= 0 && index < kRequestValueCount) out = requestValues_[index];
    else out.Clear();
}

// ---- User key.

void TEngineRequestContext::GetUserKey(CText& out) {
    if (!userKey_.IsEmpty()) {
        out = userKey_;
        return;
    }
    if (userKeyDepth_ > 0) {
        // The template names user-scope variables, which need the key being computed.
        if (!userKeyRecursionReported_) {
            userKeyRecursionReported_ = true;
            ReportError(engine_status::kInvalidValue, "Recursively defined global key!");
        }
        out = userKeyTemplate_;
        return;
    }
    ++userKeyDepth_;
    out = userKeyTemplate_;
    ExpandBody(*this, out);
    if (out.IsEmpty()) {
        out = alternativeUserKeyTemplate_;
        ExpandBody(*this, out);
    }
    --userKeyDepth_;
    userKeyRecursionReported_ = false;
    userKey_ = out;
}

// ---- Object references.

CText TEngineRequestContext::MakeObjectReference(const Variable& variable) const {
    CText reference("<");
    reference += ReferenceKeyword[0].IsEmpty() ? CText("@__REF") : ReferenceKeyword[0];
    reference += " name=";
    reference += variable.Name().substr(0, kReferencePartLength).c_str();
    reference += " userref=";
    reference += variable.UserReference().substr(0, kReferencePartLength).c_str();
    reference += ">";
    return reference;
}

bool TEngineRequestContext::IsObjectReference(const CText& text) const {
    CText copy(text);
    CTagIterator tags(copy);
    return FindReferenceTag(tags);
}

std::unique_ptr<Variable> TEngineRequestContext::ResolveObjectReference(const CText& text) {
    CText copy(text);
    CTagIterator tags(copy);
    if (!FindReferenceTag(tags)) return nullptr;
    CText name, userReference;
    tags.GetAttribute("name", 1, name);
    tags.GetAttribute("userRef", 2, userReference);
    for (VariableStore* store : {&serverState_.LocalStore(), &serverState_.UserStore()}) {
        std::unique_ptr<Variable> variable;
        store->mutex.Lock();
        store->GetVariable(Chars(name), Chars(userReference), &variable);
        store->mutex.Unlock();
        if (variable != nullptr) return variable;
    }
    return nullptr;
}

bool TEngineRequestContext::ObjectReferenceToName(CText& text) const {
    CTagIterator tags(text);
    if (!FindReferenceTag(tags)) return false;
    CText name, userReference;
    tags.GetAttribute("name", 1, name);
    tags.GetAttribute("userRef", 2, userReference);
    CText scoped(userReference);
    scoped += "$";
    scoped += name;
    text.ReplaceRange(static_cast<uint32_t>(tags.GetPosition()), static_cast<uint32_t>(tags.tagLength), scoped);
    return true;
}

std::unique_ptr<Variable> TEngineRequestContext::FindVariable(const CText& name, const CText& scope) {
    if (IsObjectReference(name)) return ResolveObjectReference(name);
    CText lookupName(name), lookupScope(scope);
    std::unique_ptr<Variable> variable;
    VariableStore* store = nullptr;
    serverState_.LookupVariable(this, lookupName, lookupScope, &variable, &store);
    return variable;
}

void TEngineRequestContext::RenderArrayReference(CTagIterator& tag, const CText& name, const CText& scope,
                                                 CText& out) {
    static constexpr const char* kAffixes[] = {"APREFIX", "ASUFFIX", "RPREFIX", "RSUFFIX", "CPREFIX", "CSUFFIX"};
    CText affix[6];
    for (int i = 0; i < 6; ++i) {
        serverState_.GetVariableValue(this, CText(kAffixes[i]), CText(), affix[i]);
        tag.GetAttribute(kAffixes[i], 0, affix[i]);
        ExpandAttribute(*this, affix[i]);
    }
    std::unique_ptr<Variable> variable = FindVariable(name, scope);
    if (auto* scalar = dynamic_cast<Scalar*>(variable.get())) {
        out.Assign(scalar->GetData(), scalar->GetLength());
    } else if (auto* array = dynamic_cast<ArrayHeap*>(variable.get())) {
        std::string cells;
        array->ToText(cells, Chars(affix[2]), Chars(affix[3]), Chars(affix[4]), Chars(affix[5]));
        out = affix[0];
        CText body;
        body.Assign(cells.data(), static_cast<uint32_t>(cells.size()));
        out += body;
        out += affix[1];
    }
}

CText TEngineRequestContext::MakeTemporaryName() {
    CText name("__t");
    name.AppendUnsignedLong(temporaryNameCounter_++);
    return name;
}

void TEngineRequestContext::GetHiddenArrayCell(const CText& name, int32_t column, CText& out) {
    out.Clear();
    CText hidden("__");
    hidden += name;
    std::unique_ptr<Variable> variable;
    VariableStore& store = serverState_.LocalStore();
    store.mutex.Lock();
    store.GetVariable(Chars(hidden), Chars(localKey_), &variable);
    store.mutex.Unlock();
    auto* array = dynamic_cast<Array*>(variable.get());
    if (array == nullptr || column < 1 || static_cast<uint32_t>(column) > array->GetColumns()) return;
    out.Assign(array->GetCellData(1, column), array->GetCellLength(1, column));
}

// ---- Date and time.

void TEngineRequestContext::FormatCurrentDateTime(CText& out, const CText& format, const CText& extra,
                                                  const CText& defaultFormat) {
    CText pattern(format);
    if (!pattern.IsEmpty()) {
        if (!extra.IsEmpty()) {
            pattern += " ";
            pattern += extra;
        }
        pattern.StripQuotes();
        ExpandBody(*this, pattern);
    }
    if (pattern.IsEmpty()) pattern = defaultFormat;
    pattern.ReplaceAll("%Z", "", true);
    const std::time_t now = serverState_.Clock().Now();
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof buffer, Chars(pattern), &local);
    out.Assign(buffer, static_cast<uint32_t>(length));
}

void TEngineRequestContext::CurrentDate(CText& out, const CText& format, const CText& extra) {
    CText defaultFormat;
    GetDateFormat(defaultFormat);
    FormatCurrentDateTime(out, format, extra, defaultFormat);
}

void TEngineRequestContext::CurrentTime(CText& out, const CText& format, const CText& extra) {
    CText defaultFormat;
    GetTimeFormat(defaultFormat);
    FormatCurrentDateTime(out, format, extra, defaultFormat);
}

void TEngineRequestContext::CurrentTimestamp(CText& out, const CText& format, const CText& extra) {
    CText defaultFormat;
    GetTimestampFormat(defaultFormat);
    FormatCurrentDateTime(out, format, extra, defaultFormat);
}

// ---- Navigation form.

void TEngineRequestContext::MakeNavigationForm(CText& out, bool forward, const CText& labelFormat,
                                               const CText& argumentName, const CText& searchArguments,
                                               const CText& postText, const CText& image) {
    int32_t pageRows = 0;
    if (currentSearch_ != nullptr) {
        CText maxMatches;
        currentSearch_->GetMaxMatches(maxMatches);
        ExpandAttribute(*this, maxMatches);
        pageRows = static_cast<int32_t>(maxMatches.ToUnsignedLong());
    }
    const int32_t startRow = std::max<int32_t>(1, static_cast<int32_t>(startRow_.ToUnsignedLong()));
    const int32_t firstRow = forward ? startRow + pageRows : std::max(1, startRow - pageRows);
    const int32_t shownRows = forward ? pageRows : std::min(pageRows, startRow - firstRow);

    CText name, cgiName;
    GetCgiName(cgiName);
    GetAppFileName(name);
    out = "<FORM METHOD=POST ACTION=\"";
    out += cgiName;
    out += name;
    out += "?";
    out += argumentName;
    out += "=";
    out.AppendLong(firstRow);
    if (!searchArguments.IsEmpty()) {
        out += "&";
        out += searchArguments;
    }
    out += "\"><INPUT TYPE=";
    if (!image.IsEmpty()) {
        out += "IMAGE SRC=\"";
        out += image;
        out += "\" VALUE=\"";
    } else {
        out += "SUBMIT VALUE=\"";
    }
    out += FormatLabel(labelFormat, shownRows).c_str();
    out += "\">";
    if (!postText.IsEmpty()) out += postText;
    out += "</FORM>";
}
