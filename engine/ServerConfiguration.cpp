// Configuration variables: the setter's rules for system-scope assignments, the server-state settings they
// change and the configuration and data-source files they are written back to.

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "foundation/AttributeList.h"
#include "foundation/ConfigFile.h"
#include "foundation/Log.h"
#include "foundation/Stanza.h"

using namespace engine_status;

namespace {

// The largest "dataSourceLife" in hours; a larger value means the default.
constexpr uint32_t kMaxDataSourceLife = 1193046;
constexpr uint32_t kDefaultDataSourceLife = 331;

// Serves both as a check on names and as a check on values; it stops at the first word that
// matches, and an empty list gives false.
bool IsOneOf(const CText& value, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (IsWord(value, word)) return true;
    return false;
}

// A whole number above 0: its value as a floating-point number equals its unsigned value.
bool IsPositiveWholeNumber(const CText& value) {
    // The strtod result keeps a fraction that the unsigned conversion cannot have: "12.5" reads as
    // 12.5, which equals no whole number, so it is refused. Text without a number reads as 0 and
    // already fails the first test.
    const double number = std::strtod(Chars(value), nullptr);
    return number > 0 && number == static_cast<double>(value.ToUnsignedLong());
}

// The configuration file holds the configuration password: only its owner may read it.
void RestrictToOwner(const char* path) {
    // Mode 0600. The result is not looked at, since before a first save there may be no file yet
    // and the call then changes nothing.
    if (path != nullptr) chmod(path, S_IRUSR | S_IWUSR);
}

// Restricted before the save too, so that the new content is never readable by others.
bool SaveOwnerOnly(ConfigFile& file) {
    RestrictToOwner(file.GetPath());
    // A result of 0 means failure. Returning at once leaves errno as the save set it, which
    // WriteConfiguration reads for its message; a chmod in between could overwrite it.
    if (file.Save(false, 0) == 0) return false;
    // A file that the save has just created can have wider default permissions, so the restriction
    // is applied again.
    RestrictToOwner(file.GetPath());
    return true;
}

// Finds the section or adds an empty one. The reference comes from a second lookup, so it names
// the stanza the file itself holds; use it only while the file object lives.
Stanza& SectionOf(ConfigFile& file, const char* name) {
    if (Stanza* section = file.FindStanza(name)) return *section;
    file.AddStanza(file.CreateStanza(name, AttributeList()), true);
    return *file.FindStanza(name);
}

}  // namespace

// True accepts the assignment, false refuses it. The value is both input and output: several
// branches normalise it in place, so a caller must go on with the text as it stands after the
// call. The first branch whose name matches decides.
bool TEngineRequestContext::SetConfigurationValue(const CText& name, CText& value) {
    TEngineServerState& state = serverState_;
    if (IsWord(name, "loggingLevel")) {
        static constexpr const char* kLevels[] = {"NoLogging", "LogLevel1", "LogLevel2", "LogLevel3", "LogLevel4"};
        // The position in the table is the numeric level, so the order of the words matters:
        // "LogLevel3" sets 3. The loop bound has to change together with the table.
        for (int32_t level = 0; level < 5; ++level) {
            if (!IsWord(value, kLevels[level])) continue;
            state.SetLoggingLevel(level);
            if (level == 0) state.LoggingStopped();
            return true;
        }
        ReportError(kInvalidValue, Chars(name));
        return false;
    }
    // Checked only: the server state is not touched here.
    if (IsWord(name, "debugMode")) return IsOneOf(value, {"ForceOn", "ForceOff", "AppFileSetting"});
    if (IsWord(name, "results")) {
        // Kept in this request's context, not in the server state.
        results_ = value;
        return true;
    }
    if (IsWord(name, "dateFormat")) {
        state.DateFormatChanged(value);
        return true;
    }
    if (IsWord(name, "timeFormat")) {
        state.TimeFormatChanged(value);
        return true;
    }
    if (IsWord(name, "timestampFormat")) {
        state.TimestampFormatChanged(value);
        return true;
    }
    if (IsWord(name, "maxSessions")) {
        state.SetMaxSessions(value.ToUnsignedLong());
        return true;
    }
    if (IsWord(name, "cache")) {
        // Any text other than "true" switches the cache off, an empty one included.
        const bool on = IsWord(value, "true");
        state.SetCacheEnabled(on, this);
        if (!on && GetLogLevel() > 0) WriteLog("[Warning] Caching is off, caches have been flushed.");
        return true;
    }
    if (IsWord(name, "variableTimeout")) {
        const long minutes = std::strtol(Chars(value), nullptr, 10);
        // strtol also returns 0 for text without a number, so 0 counts only when the text starts
        // with the digit. The upper limit, 35791394, keeps the later conversion to seconds within
        // 32 bits: 35791394 * 60 = 2147483640.
        if (minutes < 0 || (minutes == 0 && Chars(value)[0] != '0') || minutes > INT32_MAX / 60) return false;
        // Text after the number is dropped: "30 min" becomes "30", matching the timeout that is
        // set.
        value.AssignLong(static_cast<int32_t>(minutes));
        state.SetVariableTimeout(static_cast<int32_t>(minutes));
        return true;
    }
    if (IsWord(name, "dataSourceLife")) {
        uint32_t hours = value.ToUnsignedLong();
        // The limit itself is kept: 1193046 stays, 1193047 becomes 331. The corrected number also
        // replaces the text in value.
        if (hours > kMaxDataSourceLife) hours = kDefaultDataSourceLife;
        value.AssignUnsignedLong(hours);
        state.SetDataSourceLife(hours);
        return true;
    }
    if (IsWord(name, "userKey") || IsWord(name, "altuserKey")) {
        if (value.IsEmpty()) {
            ReportError(kInvalidValue, Chars(name));
            return false;
        }
        const bool alternative = IsWord(name, "altuserKey");
        CText serverWide;
        // Fetches the template the system scope holds at this moment, to tell whether the request
        // still follows it.
        state.GetVariableValue(nullptr, name, CText("system"), serverWide);
        CText& requestTemplate = alternative ? alternativeUserKeyTemplate_ : userKeyTemplate_;
        // A request whose template differs from the server-wide one keeps its own; one that
        // matches takes over the new text at once.
        if (requestTemplate.EqualCase(serverWide, true)) requestTemplate = value;
        // Done in both cases, so that a key held from before the change is not used further.
        userKey_.Clear();
        return true;
    }
    if (IsWord(name, "cacheSize") || IsWord(name, "itemBufferSize")) {
        // Zero, negative numbers and fractions are refused before either setter runs.
        if (!IsPositiveWholeNumber(value)) return false;
        const int32_t number = static_cast<int32_t>(value.ToUnsignedLong());
        if (IsWord(name, "cacheSize")) state.SetCacheSize(number);
        else state.SetItemBufferSize(number);
        return true;
    }
    if (IsWord(name, "postArgFilter")) {
        state.SetPostArgFilter(value);
        return true;
    }
    if (IsOneOf(name, {"decimalChar", "thousandsChar", "DBdecimalChar"})) {
        // Keeps the first character: ",." becomes ",". An empty value is accepted as it is.
        if (!value.IsEmpty()) value.SubString(0, 1);
        return true;
    }
    if (IsWord(name, "currencyChar")) {
        if (value.IsEmpty()) return true;
        // Both ends are trimmed before the cut to three characters. With " USD" the result is
        // "USD"; cutting first would leave " US" and lose the last letter.
        value.TrimSpaces(true);
        value.TrimSpaces(false);
        value.SubString(0, 3);
        return true;
    }
    if (IsOneOf(name, {"stripChars", "noSQLEncoding"})) return IsOneOf(value, {"true", "false"});
    // This name is refused whatever the value is.
    if (IsWord(name, "variableTimeoutTrigger")) return false;
    if (IsWord(name, "queryTimeout")) {
        state.SetQueryTimeout(value.ToUnsignedLong());
        return true;
    }
    // A prefix match, so it covers "dsConfig" as well as "dsConfigFile". The length test comes
    // first because eight characters are compared.
    if (name.GetCharacterCount() >= 8 && name.BeginsWithNoCase("dsConfig", 8)) return true;
    static constexpr const char* kAcceptedUnchanged[] = {
        "logToResults", "encodeResults", "httpHeader", "APrefix", "ASuffix", "RPrefix", "RSuffix", "CPrefix",
        "CSuffix", "DefaultScope", "CDelim", "RDelim", "domainScopeKey", "resultSet", "javaScriptSwitch",
        "javaSwitch", "externalSwitch", "mailSwitch", "fileReadSwitch", "fileWriteSwitch", "fileDeleteSwitch",
        "passThroughSwitch", "docsSwitch", "perlSwitch", "mailServer", "mailPort", "mailDefaultFrom",
        "configPasswd", "persistentRestart", "transactionBlocking", "staticNumericChars", "startupUrl",
        "shutdownUrl", "startstopTimeout", "maxHeapSize", "crontabFile", "returnDepth", "maxActions",
        "userAgent", "headerFile", "defaultErrorFile", "varCachePath", "timeoutHtml", "threadPoolSize",
        "logDir", "Set-Cookie: Vessa_UserReference=<@USERREFERENCE>; path=/\r\n"};
    // For these names the value is neither examined nor changed. A name that is not in the list
    // goes on to AcceptOtherSetting, whose answer becomes the result.
    for (const char* accepted : kAcceptedUnchanged)
        if (IsWord(name, accepted)) return true;
    return state.AcceptOtherSetting(name, value);
}

// ---- Server-state settings.

bool TEngineServerState::GetDefaultSetting(const CText& name, CText& value) const {
    // A path a request supplies to a File or DLL action stays inside the site unless the configuration
    // names another root.
    if (!IsOneOf(name, {"fileRoot", "dllRoot"})) return false;
    // Written for the two root names only; for other names the caller's value stays untouched and
    // the result is false.
    value = GetSiteFolder().c_str();
    return true;
}

// Stores the text in the system scope without a request context. GetDataSourceLife and
// WriteConfigurationValue read settings from that same scope.
void TEngineServerState::WriteBack(const char* name, const CText& value) {
    AssignVariable(nullptr, CText(name), CText("system"), value, nullptr);
}

// The store takes seconds, so minutes must not exceed INT32_MAX / 60; SetConfigurationValue checks
// this before it calls. The store's mutex guards the change.
void TEngineServerState::SetVariableTimeout(int32_t minutes) {
    userStore_.mutex.Lock();
    userStore_.SetDefaultTimeout(minutes * 60);
    userStore_.mutex.Unlock();
}

void TEngineServerState::SetMaxSessions(uint32_t sessions) {
    CText value;
    value.AssignUnsignedLong(sessions);
    WriteBack("maxSessions", value);
}

// The limit exists twice, as a number in the member and as text in the system variable that is
// written to the configuration file. Both have to change together.
void TEngineServerState::SetCacheSize(int32_t bytes) {
    cacheSizeLimit_ = bytes;
    CText value;
    value.AssignLong(bytes);
    WriteBack("cacheSize", value);
}

void TEngineServerState::SetItemBufferSize(int32_t size) {
    itemBufferSize_ = size;
    CText value;
    value.AssignLong(size);
    WriteBack("itemBufferSize", value);
}

void TEngineServerState::SetPostArgFilter(const CText& filter) {
    WriteBack("postArgFilter", filter);
}

void TEngineServerState::SetDataSourceLife(uint32_t hours) {
    CText value;
    value.AssignUnsignedLong(hours);
    WriteBack("dataSourceLife", value);
}

// There is no numeric member for this setting: the system variable is its store, and its text is
// converted on each call.
int32_t TEngineServerState::GetDataSourceLife() {
    CText value;
    GetVariableValue(nullptr, CText("dataSourceLife"), CText("system"), value);
    return static_cast<int32_t>(value.ToUnsignedLong());
}

// ---- Configuration file.

void TEngineServerState::WriteConfigurationValue(const CText& name) {
    // Changes the configuration in memory only; SaveOwnerOnly brings it to disk.
    // WriteConfiguration calls this with configurationMutex_ held. Keys are upper case, so
    // "cacheSize" is stored as CACHESIZE, and an attribute that already has exactly this text is
    // left alone.
    CText value;
    GetVariableValue(nullptr, name, CText("system"), value);
    CText key(name);
    key.MakeUpper();
    AttributeList& attributes = SectionOf(configuration_, Chars(serverSection_)).GetAttributes();
    const char* current = attributes.GetValue(Chars(key));
    if (current != nullptr && std::strcmp(current, Chars(value)) == 0) return;
    attributes.Set(Chars(key), Chars(value));
}

void TEngineServerState::WriteConfiguration(TRequestContext* context) {
    std::lock_guard<std::mutex> lock(configurationMutex_);
    std::vector<CText> names;
    // The names are collected first and the store's mutex is released before values are looked up
    // and the file is saved, so it is not held during file access.
    localStore_.mutex.Lock();
    std::unique_ptr<Variable> variable;
    for (int32_t index = 1; localStore_.GetVariableByIndex(index, "system", &variable) == 1; ++index) {
        // Variables of another kind are passed over, as are empty results; the index still
        // advances.
        if (variable != nullptr && variable->GetKind() == 1) names.emplace_back(variable->Name().c_str());
    }
    localStore_.mutex.Unlock();
    for (const CText& name : names) {
        // These three are left out of the configuration file; dsConfig goes to its own file
        // through WriteDataSourceConfiguration.
        if (IsOneOf(name, {"httpHeader", "lockConfig", "dsConfig"})) continue;
        WriteConfigurationValue(name);
    }
    if (SaveOwnerOnly(configuration_)) return;
    // Copied at once, because the calls that follow may change errno before the message is built.
    const int savedErrno = errno;
    if (TEngineRequestContext* request = EngineContext(context))
        request->ReportError(kConfigurationNotWritten, std::strerror(savedErrno));
    else
        ::WriteLog("ERROR", "Could not write configuration file.");
}

void DataSourceKindName(uint32_t kind, CText& out) {
    switch (kind) {
        case 0x64616C20u: out = "dal"; break;     // 'dal '
        case 0x64616D20u: out = "dam"; break;     // 'dam '
        case 0x6F636920u: out = "oracle"; break;  // 'oci '
        case 0x6F646263u: out = "odbc"; break;    // 'odbc'
        // An unknown kind gives an empty name instead of leaving the old text in out.
        default: out.Clear();
    }
}

void TEngineServerState::WriteDataSourceConfiguration(TRequestContext* context) {
    CText fileName;
    GetVariableValue(nullptr, CText("dsConfigFile"), CText("system"), fileName);
    // Remembered because fileName is filled in below, while the step after the save must know that
    // no name was configured.
    const bool defaultName = fileName.IsEmpty();
    if (defaultName) {
        OwnedString path;
        if (MakeProductFilePath("dsConfig.ini", path)) {
            fileName = path.GetText();
        } else {
            ::WriteLog("WARNING", "Could not read dsConfig from file %s", "dsConfig.ini");
            fileName = "dsConfig.ini";
        }
    }
    std::unique_ptr<Variable> variable;
    localStore_.mutex.Lock();
    localStore_.GetVariable("dsConfig", "system", &variable);
    localStore_.mutex.Unlock();
    // Null both when there is no variable and when it is not an array; the method then ends before
    // any file is written.
    auto* rows = dynamic_cast<Array*>(variable.get());
    if (rows == nullptr) return;

    ConfigFile file(Chars(fileName), "Data Sources");
    file.AddStanza(file.CreateStanza("Data Sources", AttributeList()), false);
    for (uint32_t row = 1; row <= rows->GetRows(); ++row) {
        CText first;
        first.Assign(rows->GetCellData(static_cast<int32_t>(row), 1), rows->GetCellLength(static_cast<int32_t>(row), 1));
        const int32_t dot = first.Find(".", 0, true);
        // Skips a cell without a dot or with nothing before it. For "odbc.sales" the dot is at 4,
        // so type becomes "odbc" and name "sales".
        if (dot <= 0) continue;
        CText type(first), name(first);
        type.SubString(0, static_cast<uint32_t>(dot));
        name.SubString(static_cast<uint32_t>(dot) + 1, name.GetCharacterCount());
        bool known = false;
        for (uint32_t kind : {0x64616C20u, 0x6F646263u, 0x6F636920u}) {
            CText kindName;
            DataSourceKindName(kind, kindName);
            // A prefix test that ignores case, so "ODBC32" passes as odbc. TYPE later receives the
            // text as the cell has it, not the kind's name.
            known = known || type.BeginsWithNoCase(Chars(kindName), kindName.GetCharacterCount());
        }
        if (!known || name.IsEmpty()) continue;
        // Two rows with the same name share one section, and the later row sets its attributes
        // again.
        AttributeList& section = SectionOf(file, Chars(name)).GetAttributes();
        CText cell;
        section.Set("TYPE", Chars(type));
        cell.Assign(rows->GetCellData(static_cast<int32_t>(row), 2), rows->GetCellLength(static_cast<int32_t>(row), 2));
        section.Set("MAXCONNECTIONS", Chars(cell));
        cell.Assign(rows->GetCellData(static_cast<int32_t>(row), 3), rows->GetCellLength(static_cast<int32_t>(row), 3));
        section.Set("SINGLETHREADED", Chars(cell));
    }
    if (file.Save(false, 0) != 0) {
        if (defaultName) {
            // The default name is recorded in the configuration only after the data-source file
            // was saved.
            WriteBack("dsConfigFile", fileName);
            // WriteConfiguration locks configurationMutex_ itself, and a std::mutex cannot be
            // locked twice by one thread, so this method must not hold it here.
            WriteConfiguration(context);
        }
        return;
    }
    ::WriteLog("WARNING", "Could not write dsConfig to file %s.  Check value of dsConfigFile.", Chars(fileName));
    TEngineRequestContext* request = EngineContext(context);
    // The server log has the warning in any case; the request's log gets it only if there is a
    // request and its logging is on.
    if (request != nullptr && request->GetLogLevel() > 0) {
        std::string line = "[WARNING] Could not write dsConfig to file " + TextString(fileName) +
                           ".  Check value of dsConfigFile.";
        request->WriteLog(line.c_str());
    }
}
