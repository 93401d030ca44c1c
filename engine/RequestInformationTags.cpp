// Facts about the request and the application file being run: the user reference and its cookie, the
// cookies to set, the CGI names, the application file, the current action, the last SQL statement, the
// results text, an error field, an action's result and a diagnostic line.

#include <cstring>
#include <string>
#include <string_view>

#include "datasources/variables/CookieVariableAttributes.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/TagHandlers.h"
#include "foundation/Log.h"
#include "foundation/StringCatalogue.h"
#include "model/QuerySpecification.h"
#include "model/TagIterator.h"

namespace {

// Cookie names are copied into a 255-byte buffer.
constexpr size_t kCookieNameLength = 254;

// An output that is one operation of the request.
template <void (TEngineRequestContext::*operation)(CText&)>
bool RequestTextTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                    TEngineRequestContext& request) {
    (request.*operation)(output);
    return true;
}

template <void (TEngineRequestContext::*operation)(CText&) const>
bool ConstRequestTextTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                         TEngineRequestContext& request) {
    (request.*operation)(output);
    return true;
}

bool UserReferenceTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                      TEngineRequestContext& request) {
    output = request.GetUserReferenceText();
    return true;
}

bool UserReferenceArgumentTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                              TEngineRequestContext& request) {
    output = "_UserReference=";
    output += request.GetUserReferenceText();
    return true;
}

bool UserReferenceCookieTag(uint8_t rowPrepass, CText& output, CTagIterator&, uint8_t* htmlEncode, int32_t*,
                            uint8_t*, TEngineRequestContext& request) {
    KeepHeaderLines(htmlEncode);
    if (request.userReferenceCookie == 0) return true;
    LoadBuiltInString(kStringGroupConfigVariables, 25, output);
    request.ExpandMetaTags(output, -1, rowPrepass, 0, 1, 0);
    return true;
}

// A cookie name is a token: visible ASCII without the separators.
bool IsCookieName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (c <= ' ' || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr) return false;
    return true;
}

// A cookie's value with every byte that would end it, its line or its attribute list (blanks, ';', ',',
// quotes, backslashes, control and non-ASCII bytes) and '%' itself percent-encoded, as the engine decodes a
// cookie it reads back.
std::string CookieValueText(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7F && std::strchr(";,\"\\%", c) == nullptr) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return text;
}

// An attribute's text that would end its line or start an attribute of its own.
bool BreaksAttribute(const std::string& text) {
    return text.find_first_of(std::string(";\r\n\0", 4)) != std::string::npos;
}

// The Set-Cookie line of a cookie variable changed during this request; empty for any other variable.
// A value may hold any bytes; a name that is no token, or an attribute holding ';' or a line break, leaves
// the line out: a text taken from the request could otherwise add headers or attributes of its own.
std::string CookieLine(const Variable& variable, int32_t startStamp, TEngineRequestContext& request) {
    const auto* scalar = dynamic_cast<const Scalar*>(&variable);
    const auto* cookie = dynamic_cast<const CookieVariableAttributes*>(variable.GetAttributes());
    if (scalar == nullptr || cookie == nullptr || variable.GetSerial() <= startStamp) return {};
    const std::string name = variable.Name().substr(0, kCookieNameLength);
    const std::string_view value(scalar->GetData() != nullptr ? scalar->GetData() : "", scalar->GetLength());
    const bool breaks = BreaksAttribute(cookie->GetPath()) || BreaksAttribute(cookie->GetDomain()) ||
                        BreaksAttribute(cookie->GetExpires());
    if (!IsCookieName(name) || breaks) {
        if (request.GetLogLevel() > 0)
            request.WriteLog(("[Warning] SETCOOKIES: cookie " + CookieValueText(name) +
                              " left out: its name is no token or an attribute holds ';' or a line break")
                                 .c_str());
        return {};
    }
    std::string line = "Set-cookie: " + name + "=" + CookieValueText(value) + ";";
    line += cookie->GetPath().empty() ? " path=/;" : " path=" + cookie->GetPath() + ";";
    if (!cookie->GetExpires().empty()) line += " expires=" + cookie->GetExpires() + ";";
    if (!cookie->GetDomain().empty()) line += " domain=" + cookie->GetDomain() + ";";
    if (cookie->IsSecure()) line += " secure";
    return line + "\r\n";
}

bool SetCookiesTag(uint8_t, CText& output, CTagIterator&, uint8_t* htmlEncode, int32_t*, uint8_t*,
                   TEngineRequestContext& request) {
    KeepHeaderLines(htmlEncode);
    CText name, key("cookie");
    VariableStore* store = nullptr;
    request.GetEngineServerState().LookupVariable(&request, name, key, nullptr, &store);
    if (store == nullptr) return true;
    store->mutex.Lock();
    const int32_t count = store->CountVariables(Chars(key));
    store->mutex.Unlock();
    std::string lines;
    for (int32_t i = 1; i <= count; ++i) {
        std::unique_ptr<Variable> variable;
        store->mutex.Lock();
        store->GetVariableByIndex(i, Chars(key), &variable);
        store->mutex.Unlock();
        if (variable != nullptr) lines += CookieLine(*variable, request.GetStartStamp(), request);
    }
    output.Assign(lines.data(), static_cast<uint32_t>(lines.size()));
    return true;
}

bool AppFileNameTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                    TEngineRequestContext& request) {
    CText path;
    request.GetAppFileName(output);
    request.GetAppFilePath(path);
    output.ReplaceNth(Chars(path), "", 1, true);
    return true;
}

bool CurrentActionTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                      TEngineRequestContext& request) {
    TQuerySpecification* action = request.GetCurrentSpecification();
    if (action == nullptr) return false;
    action->GetName(output);
    return true;
}

bool SqlTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
            TEngineRequestContext& request) {
    output = request.GetCurrentSql();
    return true;
}

bool ResultsTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    output = request.Results();
    return true;
}

bool PurgeResultsTag(uint8_t, CText&, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                     TEngineRequestContext& request) {
    request.Results().Clear();
    return true;
}

bool ErrorTag(uint8_t, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
              TEngineRequestContext& request) {
    CText part;
    tag.GetAttribute("PART", 1, part);
    if (!part.IsEmpty()) request.GetErrorField(part, output);
    return true;
}

bool ActionResultTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                     TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText name, number;
    ReadExpanded(tag, "NAME", 1, name, request);
    ReadExpanded(tag, "NUM", 2, number, request);
    if (name.IsEmpty() || number.IsEmpty()) return true;
    request.GetHiddenArrayCell(name, static_cast<int32_t>(number.ToUnsignedLong()), output);
    ApplyTagFormat(tag, output, "ACTIONRESULT", request);
    return true;
}

bool DumpDebugTag(uint8_t rowPrepass, CText&, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                  TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText value, level;
    ReadExpanded(tag, "VALUE", 1, value, request);
    ReadExpanded(tag, "LEVEL", 0, level, request);
    if (level.IsEmpty()) level = "Info";
    if (value.IsEmpty()) value = "(empty)";
    if (GetLogSwitch()) {
        WriteLogPrefix();
        WriteLogMessage("USER", "User %s Message: %s", OnOneLogLine(level).c_str(),
                        OnOneLogLine(value).c_str());
    }
    return true;
}

}  // namespace

void AddRequestInformationTagHandlers() {
    SetTagHandler("@USERREFERENCE", EngineHandler<UserReferenceTag>);
    SetTagHandler("@USERREFERENCEARGUMENT", EngineHandler<UserReferenceArgumentTag>);
    SetTagHandler("@USERREFERENCECOOKIE", EngineHandler<UserReferenceCookieTag>);
    SetTagHandler("@SETCOOKIES", EngineHandler<SetCookiesTag>);
    SetTagHandler("@CGIPATH", EngineHandler<RequestTextTag<&TEngineRequestContext::GetCgiPath>>);
    SetTagHandler("@CGINAME", EngineHandler<RequestTextTag<&TEngineRequestContext::GetCgiName>>);
    SetTagHandler("@CGI", EngineHandler<RequestTextTag<&TEngineRequestContext::GetCgiUrl>>);
    SetTagHandler("@APPFILE", EngineHandler<ConstRequestTextTag<&TEngineRequestContext::GetAppFileName>>);
    SetTagHandler("@APPFILEPATH", EngineHandler<ConstRequestTextTag<&TEngineRequestContext::GetAppFilePath>>);
    SetTagHandler("@APPFILENAME", EngineHandler<AppFileNameTag>);
    SetTagHandler("@CURRENTACTION", EngineHandler<CurrentActionTag>);
    SetTagHandler("@SQL", EngineHandler<SqlTag>);
    SetTagHandler("@RESULTS", EngineHandler<ResultsTag>);
    SetTagHandler("@PURGERESULTS", EngineHandler<PurgeResultsTag>);
    SetTagHandler("@ERROR", EngineHandler<ErrorTag>);
    SetTagHandler("@ACTIONRESULT", EngineHandler<ActionResultTag>);
    SetTagHandler("@DUMPDEBUG", EngineHandler<DumpDebugTag>);
}
