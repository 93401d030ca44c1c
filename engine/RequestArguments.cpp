// What the browser sent (arguments, request values, cookies), the request's user key, object references
// to array variables, temporary names, the current date and time and the navigation form.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "datasources/format/TextView.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/FindCookieValue.h"
#include "engine/HandlerConventions.h"
#include "foundation/EncodeDecode.h"
#include "foundation/StringCatalogue.h"
#include "model/TagDictionary.h"
#include "model/TagIterator.h"
#include "model/specs/SearchSpecification.h"

namespace {

constexpr int32_t kCookieHeaderIndex = 19;
// Names and user references in an object reference are cut to this many characters.
constexpr uint32_t kReferencePartLength = 63;
// An object reference's fixed parts: "<" KEYWORD " name=" NAME " userref=" USERREF ">".
constexpr std::string_view kReferenceName = " name=";
constexpr std::string_view kReferenceUser = " userref=";
static_assert(TEngineRequestContext::kShortestReference ==
              1 + 1 + kReferenceName.size() + kReferenceUser.size() + 1);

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
            while (!conversion.empty() && (conversion.back() == 'h' || conversion.back() == 'l'))
                conversion.pop_back();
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
    WriteLog(("[Warning] Missing post argument: " + OnOneLogLine(name)).c_str());
}

void TEngineRequestContext::GetArgument(const CText& name, CText& out) {
    if (FindArgument(arguments_, name, out) || GetLogLevel() < 3) return;
    WriteLog(("[Warning] Missing argument: " + OnOneLogLine(name)).c_str());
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

std::vector<std::string_view> TEngineRequestContext::GetArgumentNames(ArgumentKind kind) const {
    const ArgumentList& list = kind == ArgumentKind::Search ? searchArguments_
                               : kind == ArgumentKind::Post ? postArguments_
                                                            : arguments_;
    std::vector<std::string_view> names;
    names.reserve(list.size());
    // As C strings, up to a NUL: a name is shown as the engine's texts of names hold it.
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
        wanted.StripQuotes();
        const CText header(out);
        FindCookieValue(header, wanted, out);
        TEncodeDecode(&out).Decode(EncodingUrl);
        return;
    }
}

void TEngineRequestContext::GetRequestValueByIndex(int32_t index, CText& out) const {
    if (index >= 0 && index < kRequestValueCount)
        out = requestValues_[index];
    else
        out.Clear();
}

// ---- User key.

// A template a request stored as the setting is its text.
void TEngineRequestContext::ExpandTemplate(const char* setting, CText& text) {
    if (!serverState_.IsSetByRequest(setting, ViewOf(text))) ExpandBody(*this, text);
}

void TEngineRequestContext::GetUserKey(CText& out) {
    out = UserKey();
}

const CText& TEngineRequestContext::UserKey() {
    if (!userKey_.IsEmpty()) return userKey_;
    if (userKeyDepth_ > 0) {
        // The template names user-scope variables, which need the key being computed.
        if (!userKeyRecursionReported_) {
            userKeyRecursionReported_ = true;
            ReportError(engine_status::kInvalidValue, "Recursively defined global key!");
        }
        return userKeyTemplate_;
    }
    // Templates without a character expand to no key: nothing to compute.
    if (userKeyTemplate_.IsEmpty() && alternativeUserKeyTemplate_.IsEmpty()) return userKey_;
    ++userKeyDepth_;
    CText key(userKeyTemplate_);
    ExpandTemplate("userKey", key);
    if (key.IsEmpty()) {
        key = alternativeUserKeyTemplate_;
        ExpandTemplate("altuserKey", key);
    }
    --userKeyDepth_;
    userKeyRecursionReported_ = false;
    userKey_ = key;
    KeysChanged();
    return userKey_;
}

// ---- Object references.

CText TEngineRequestContext::MakeObjectReference(const Variable& variable) const {
    MadeReference made{variable.Name().substr(0, kReferencePartLength),
                       variable.UserReference().substr(0, kReferencePartLength)};
    BuildTagDictionaryOnce();
    const std::string keyword = ReferenceKeyword[0].IsEmpty() ? "@__REF" : TextString(ReferenceKeyword[0]);
    const std::string reference = "<" + keyword + std::string(kReferenceName) + made.name +
                                  std::string(kReferenceUser) + made.userReference + ">";
    std::lock_guard<std::mutex> lock(referencesMutex_);
    longestReference_ = std::max(longestReference_, reference.size());
    madeReferences_.emplace(reference, std::move(made));
    referencesMade_.fetch_add(1, std::memory_order_relaxed);
    return CText(reference.c_str());
}

// Only the references this request made count: a text that merely spells one out (a request value, a
// stored value) is text. A candidate runs from an opening "<@" to the next ">" and is no longer than the
// longest reference made, so the search is linear in the text.
const TEngineRequestContext::MadeReference* TEngineRequestContext::FindMadeReference(const CText& text,
                                                                                     uint32_t& position,
                                                                                     uint32_t& length) const {
    // The text is the caller's: most texts are too short or hold no "<@" and need not wait for the
    // references.
    if (text.GetCharacterCount() < kShortestReference) return nullptr;
    const std::string_view view(Chars(text), text.GetCharacterCount());
    const size_t first = view.find("<@");
    if (first == std::string_view::npos) return nullptr;
    std::lock_guard<std::mutex> lock(referencesMutex_);
    if (madeReferences_.empty()) return nullptr;
    size_t close = 0;
    for (size_t open = first; open != std::string_view::npos; open = view.find("<@", open + 2)) {
        if (close <= open) close = view.find('>', open);
        if (close == std::string_view::npos) return nullptr;
        if (close + 1 - open > longestReference_) continue;
        const auto found = madeReferences_.find(std::string(view.substr(open, close + 1 - open)));
        if (found == madeReferences_.end()) continue;
        position = static_cast<uint32_t>(open);
        length = static_cast<uint32_t>(close + 1 - open);
        return &found->second;
    }
    return nullptr;
}

bool TEngineRequestContext::IsReferenceMadeSince(uint64_t madeBefore, const CText& text) const {
    uint32_t position = 0, length = 0;
    return ReferencesMade() != madeBefore && FindMadeReference(text, position, length) != nullptr &&
           position == 0 && length == text.GetCharacterCount();
}

std::unique_ptr<Variable> TEngineRequestContext::ResolveObjectReference(const CText& text) {
    uint32_t position = 0, length = 0;
    const MadeReference* made = FindMadeReference(text, position, length);
    if (made == nullptr) return nullptr;
    for (VariableStore* store : {&serverState_.LocalStore(), &serverState_.UserStore()}) {
        std::unique_ptr<Variable> variable;
        store->mutex.Lock();
        store->GetVariable(made->name.c_str(), made->userReference.c_str(), &variable);
        store->mutex.Unlock();
        if (variable != nullptr) return variable;
    }
    return nullptr;
}

bool TEngineRequestContext::ObjectReferenceToName(CText& text) const {
    uint32_t position = 0, length = 0;
    const MadeReference* made = FindMadeReference(text, position, length);
    if (made == nullptr) return false;
    const CText scoped((made->userReference + "$" + made->name).c_str());
    text.ReplaceRange(position, length, scoped);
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
                                                 CText& out, uint8_t* htmlEncode) {
    std::unique_ptr<Variable> found;
    RenderShown(tag, out, htmlEncode, [&] {
        found = FindVariable(name, scope);
        return ShownOf(found.get());
    });
}

void TEngineRequestContext::RenderArray(CTagIterator& tag, const Array& array, CText& out,
                                        uint8_t* htmlEncode) {
    RenderShown(tag, out, htmlEncode, [&array] { return ShownOf(&array); });
}

void TEngineRequestContext::RenderCells(CTagIterator& tag, uint32_t rows, uint32_t columns,
                                        const CellReader& cell, CText& out, uint8_t* htmlEncode) {
    RenderShown(tag, out, htmlEncode, [&] { return Shown{nullptr, rows, columns, cell}; });
}

TEngineRequestContext::Shown TEngineRequestContext::ShownOf(const Variable* variable) {
    if (auto* scalar = dynamic_cast<const Scalar*>(variable)) return {scalar};
    auto* array = dynamic_cast<const Array*>(variable);
    if (array == nullptr) return {};
    return {nullptr, array->GetRows(), array->GetColumns(),
            [array](uint32_t row, uint32_t column) {
                return array->GetCell(static_cast<int32_t>(row), static_cast<int32_t>(column));
            }};
}

void TEngineRequestContext::RenderShown(CTagIterator& tag, CText& out, uint8_t* htmlEncode,
                                        const std::function<Shown()>& find) {
    // The six affixes, then the tag's ENCODING, found in one pass over the tag's words.
    static constexpr const char* kAttributes[] = {"APREFIX", "ASUFFIX", "RPREFIX", "RSUFFIX",
                                                  "CPREFIX", "CSUFFIX", "ENCODING"};
    constexpr size_t kAffixCount = 6;
    // An affix the tag does not give is the variable of its name, read as a plain read of it is: a page
    // that shows many arrays reads them from the request's kept reads.
    static const std::array<VariableReference, kAffixCount> kAffixVariables = [] {
        std::array<VariableReference, kAffixCount> references;
        for (size_t i = 0; i < references.size(); ++i)
            references[i] = VariableReference::Of(kAttributes[i], {});
        return references;
    }();
    std::string_view given[std::size(kAttributes)];
    FindNamedAttributes(tag, kAttributes, given);
    const uint8_t textEncoding = *htmlEncode;
    *htmlEncode = kOutputEncoded;
    CText affix[kAffixCount];
    for (size_t i = 0; i < kAffixCount; ++i) {
        if (given[i].data() != nullptr) {
            affix[i].Assign(given[i].data(), static_cast<uint32_t>(given[i].size()));
        } else {
            serverState_.ReadVariable(*this, kAffixVariables[i], affix[i]);
            if (!IsConfiguredMarkup(kAttributes[i], affix[i])) continue;
        }
        ExpandMetaTags(affix[i], -1, 0, textEncoding, 0, 0);
    }
    // The tag's ENCODING applies to the data, cell by cell, with the encoding of the text the tag stands
    // in; the affixes are the page's own markup. SQL text's doubling the loop applies to the whole.
    const std::string_view encoding = given[kAffixCount];
    // Without either, ApplyEncoding leaves a cell as it is: it is appended from where it lies.
    const bool asTheyAre = encoding.empty() && textEncoding == 0;
    const auto append = [&](std::string_view data) {
        if (asTheyAre) {
            if (!data.empty()) out.AppendGrowing(data.data(), static_cast<uint32_t>(data.size()));
            return;
        }
        CText cell;
        cell.Assign(data.data(), static_cast<uint32_t>(data.size()));
        ApplyEncoding(encoding, cell, 0, textEncoding, 1, 0);
        out += cell;
    };
    const Shown shown = find();
    if (shown.scalar != nullptr) {
        out.Clear();
        append({shown.scalar->GetData(), shown.scalar->GetLength()});
    } else if (shown.cell) {
        out = affix[0];
        for (uint32_t row = 1; row <= shown.rows; ++row) {
            out += affix[2];
            for (uint32_t column = 1; column <= shown.columns; ++column) {
                out += affix[4];
                append(shown.cell(row, column));
                out += affix[5];
            }
            out += affix[3];
        }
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
    int64_t pageRows = 0;
    if (currentSearch_ != nullptr) {
        CText maxMatches;
        currentSearch_->GetMaxMatches(maxMatches);
        ExpandAttribute(*this, maxMatches);
        pageRows = maxMatches.ToUnsignedLong();
    }
    const int64_t startRow = std::max<int64_t>(1, startRow_.ToUnsignedLong());
    const int64_t firstRow = forward ? startRow + pageRows : std::max<int64_t>(1, startRow - pageRows);
    const int64_t shownRows = forward ? pageRows : std::min(pageRows, startRow - firstRow);
    // Row numbers are 32-bit: a page past the last one a search can reach is an error, not a wrapped row.
    if (std::max({startRow, pageRows, firstRow}) > INT32_MAX) {
        out.Clear();
        ReportError(engine_status::kInvalidValue, forward ? "@NEXT" : "@PREV");
        return;
    }

    CText name, cgiName;
    GetCgiName(cgiName);
    GetAppFileName(name);
    out = "<FORM METHOD=POST ACTION=\"";
    out += cgiName;
    out += name;
    out += "?";
    out += argumentName;
    out += "=";
    out.AppendLong(static_cast<int32_t>(firstRow));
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
    out += FormatLabel(labelFormat, static_cast<int32_t>(shownRows)).c_str();
    out += "\">";
    if (!postText.IsEmpty()) out += postText;
    out += "</FORM>";
}
