/*
 * Runs SQL on an Oracle server through the client library's cursor calls, which are looked up by
 * name at run time. A statement is parsed, its values are bound, a query's select list is
 * described and given buffers, and then it is executed. FetchRow brings one row into those buffers
 * and GetColumnData hands out its columns from left to right. Catalog queries, the version query
 * and session settings share the same cursor, so a new statement ends the result of the one
 * before. FetchErrorMessage keeps the last error until NextErrorRecord hands it over.
 */
#include "datasources/oci/OCIDataSource.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datasources/SqlTextReader.h"
#include "datasources/format/ValueText.h"
#include "datasources/variables/ScratchArray.h"
#include "foundation/StringCatalogue.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"

using namespace DataSourceStatus;

namespace {

// Returned when an entry point is null, because no library was loaded or it lacks the name, so
// this can be told from a server error.
constexpr int16_t EntryMissing = -100;
// Covers the whole connect string: two login fields of 31 characters and the two separators take
// 64, which leaves 36 for the name.
constexpr uint32_t ConnectStringLimit = 100;
constexpr uint32_t LoginLimit = 31;
constexpr int MessageBufferSize = 512;
// Upper bound for the describe loops, which normally stop earlier, at the first position outside
// the select list.
constexpr int MaximumSelectItems = 9999;
constexpr uint32_t DefaultLongSize = 262144;
// A literal of 1999 characters may stay in the statement; one of 2000 is bound.
constexpr uint32_t LiteralBindLimit = 1999;

// The entry points, looked up by name after every construction that finds the library loaded.
struct OciEntries {
    OciLogonFunction olog = nullptr;
    OciLogonCall onbset = nullptr, ologof = nullptr, ocom = nullptr, orol = nullptr, obreak = nullptr;
    OciLogonCall onbtst = nullptr, onbclr = nullptr;
    OciRemoteLogonFunction orlon = nullptr;
    OciOpenFunction oopen = nullptr;
    OciCursorCall oclose = nullptr, oexec = nullptr, ofetch = nullptr;
    OciParseFunction oparse = nullptr;
    OciDescribeFunction odescr = nullptr;
    OciDefineFunction odefin = nullptr;
    OciBindFunction obndrv = nullptr;
    OciExecuteFetchFunction oexfet = nullptr;
    OciErrorMessageFunction oerhms = nullptr;
};

// One library handle and one table of entry points serve all data sources in the process.
void* ociLibrary = nullptr;
OciEntries oci;

template <typename Function>
void LookUp(Function& function, const char* name) {
    // dlsym gives null for a name the library does not have, so a missing function shows up as a
    // null pointer in the table.
    function = reinterpret_cast<Function>(dlsym(ociLibrary, name));
}

// Opens the library on first use and tries again at the next construction if that failed. With the
// library already open, the lookups only write the same addresses again.
void LoadOciLibrary() {
    if (ociLibrary == nullptr) {
        const char* configured = std::getenv(kOciLibraryVariable);
        // An empty variable counts as unset. RTLD_NOW makes unresolved symbols fail here rather
        // than in the middle of a call, and RTLD_LOCAL keeps the library's symbols from resolving
        // those of libraries loaded later.
        ociLibrary = dlopen(configured && *configured ? configured : kOciLibraryPath, RTLD_NOW | RTLD_LOCAL);
    }
    if (ociLibrary == nullptr) return;
    LookUp(oci.olog, "olog"), LookUp(oci.onbset, "onbset"), LookUp(oci.ologof, "ologof");
    LookUp(oci.oopen, "oopen"), LookUp(oci.oclose, "oclose"), LookUp(oci.oparse, "oparse");
    LookUp(oci.oexec, "oexec"), LookUp(oci.odescr, "odescr"), LookUp(oci.odefin, "odefin");
    LookUp(oci.obndrv, "obndrv"), LookUp(oci.ofetch, "ofetch"), LookUp(oci.oexfet, "oexfet");
    LookUp(oci.ocom, "ocom"), LookUp(oci.orol, "orol"), LookUp(oci.oerhms, "oerhms");
    LookUp(oci.obreak, "obreak"), LookUp(oci.orlon, "orlon"), LookUp(oci.onbtst, "onbtst");
    LookUp(oci.onbclr, "onbclr");
}

// Values of these types are fetched into longValue behind a four-byte length; the remaining types
// use shortValue or the date field.
bool IsLongType(int16_t type) {
    return type == OciType::Long || type == OciType::LongRaw || type == OciType::LongVarchar ||
           type == OciType::LongVarRaw;
}

// Codes after which the server's connection is gone.
bool IsLostConnection(int32_t code) {
    for (int32_t lost : {28, 600, 1012, 1092, 3113, 3114, 12571})
        if (code == lost) return true;
    return false;
}

// A name inside a quoted literal of a catalog query.
std::string QuotedLiteral(const char* name) {
    std::string literal = "'";
    for (const char* p = name; *p != '\0'; ++p) {
        // Doubles each quote, so that O'BRIEN becomes 'O''BRIEN' and a quote in the name does not
        // end the literal. The name must not be null.
        if (*p == '\'') literal += '\'';
        literal += *p;
    }
    return literal + "'";
}

// Gives 0 for empty text or text that does not start with a number, and 12 for 12abc. Callers that
// take 0 as "not set" rely on this.
uint32_t ReadUnsigned(const CText& text) {
    return text.IsEmpty() ? 0 : static_cast<uint32_t>(std::strtoul(text.GetText(), nullptr, 10));
}

}  // namespace

bool IsOciLibraryLoaded() {
    return ociLibrary != nullptr;
}

// Clears the table along with the handle: the null checks before the calls would otherwise let
// through addresses in an unloaded library. A connection destroyed after this skips its logoff,
// since ologof is null by then.
void FreeOciLibrary() {
    if (ociLibrary != nullptr) dlclose(ociLibrary);
    ociLibrary = nullptr;
    oci = OciEntries{};
}

// Logs on right in the constructor. A failure is not thrown; the caller asks IsLoggedOn and finds
// the error code in the logon area.
TOCIConnection::TOCIConnection(const CText& connectString) : connectString_(connectString) {
    if (oci.olog == nullptr) return;
    int result;
    // The logon itself is repeated without yielding.
    do {
        // Each try starts from a cleared host area, since the one before may have left data in it.
        std::memset(hostArea_, 0, sizeof hostArea_);
        // The connect string holds user, password and server together, so the separate password
        // and server arguments stay null. A length of -1 tells the client that the text ends at
        // its NUL.
        result = oci.olog(&logon_, hostArea_, connectString.GetText(), -1, nullptr, -1, nullptr, -1, 0);
    } while (result == -OciCode::WouldBlock);
    if (result != 0) return;
    // Switches the logon to non-blocking calls, which may return before the server has answered.
    // It works on the logon area, so it has to follow a successful logon.
    if (oci.onbset != nullptr) oci.onbset(&logon_);
    loggedOn_ = true;
}

TOCIConnection::~TOCIConnection() {
    if (loggedOn_ && oci.ologof != nullptr) oci.ologof(&logon_);
}

// Zeroes the sizes along with the buffers, so that no size describes memory already released.
void OCIDefine::FreeBuffers() {
    shortValue.reset();
    longValue.reset();
    shortSize = longSize = 0;
}

// The name and version given here stand until ReadVersion replaces them from the server's banner.
TOCIDataSource::TOCIDataSource(TRequestContext* context, const char* name, const char* database)
    : TDataSource(context, name, database), dbmsName_("Oracle"), dbmsVersion_("07") {
    LoadOciLibrary();
}

TOCIDataSource::~TOCIDataSource() = default;

OciLogonDataArea* TOCIDataSource::Logon() {
    return connection_ ? connection_->GetLogon() : nullptr;
}

// When Yield throws, the call in progress on the logon is interrupted before the exception goes
// on, as nobody will wait for its answer any more.
void TOCIDataSource::YieldOrBreak() {
    TRequestContext* context = GetContext();
    if (context == nullptr) return;
    try {
        context->Yield(0);
    } catch (...) {
        if (oci.obreak != nullptr && Logon() != nullptr) oci.obreak(Logon());
        throw;
    }
}

// The code is a parameter because it can come from the cursor or, after a failed logon, from the
// logon area. It is kept even when the library offers no way to get the message.
void TOCIDataSource::FetchErrorMessage(int32_t returnCode) {
    statementActive_ = false;
    errorCode_ = returnCode;
    if (oci.oerhms == nullptr) return;
    errorMessageLength_ =
        oci.oerhms(Logon(), static_cast<int16_t>(returnCode), errorMessage_, MessageBufferSize);
    // The length may be negative or reach the buffer size, so it is brought into 0 to 511 before
    // it serves as an index.
    errorMessage_[std::clamp(errorMessageLength_, 0, MessageBufferSize - 1)] = '\0';
}

// Replaces any open connection: checks the login, logs off the old connection, logs on, opens the
// cursor and then sets up the session. An overlong user or password is refused before the old
// connection is touched, whereas an overlong connect string is noticed after the logoff.
int16_t TOCIDataSource::Connect(bool) {
    CText user, password;
    GetLogin(user, password);
    // A login the client's fields cannot hold is refused rather than sent empty.
    if (user.GetCharacterCount() > LoginLimit || password.GetCharacterCount() > LoginLimit)
        return CannotConnect;
    if (user.IsEmpty()) LoadBuiltInString(kStringGroupProductName, 1, user);
    if (connection_) Logoff();
    loggedOn_ = cursorOpen_ = false;
    CText name;
    GetName(name);
    // Builds user/password@name, the single-string form that the logon call accepts.
    CText connect(user);
    connect.Append("/");
    connect.Append(password.GetText());
    connect.Append("@");
    connect.Append(name.GetText());
    if (connect.GetCharacterCount() > ConnectStringLimit) return CannotConnect;
    connection_ = std::make_unique<TOCIConnection>(connect);
    if (!connection_->IsLoggedOn()) {
        // The logon's own error, kept for the error record, instead of a cursor on a dead logon.
        FetchErrorMessage(connection_->GetLogon()->returnCode);
        // This has to wait until here, because the message above was looked up through this
        // connection's logon area.
        connection_.reset();
        ReportErrors();
        return CannotConnect;
    }
    loggedOn_ = true;
    if (oci.oopen == nullptr) return EntryMissing;
    // Clears the cursor area so that no function type or row count of an earlier connection
    // remains in it.
    std::memset(&cursor_, 0, sizeof cursor_);
    if (Repeat([&] { return oci.oopen(&cursor_, Logon(), nullptr, -1, -1, nullptr, -1); }) != 0) {
        FetchErrorMessage(cursor_.returnCode);
        ReportErrors();
        return CannotConnect;
    }
    cursorOpen_ = true;
    statementActive_ = false;
    connectionUsable_ = true;
    // Makes the server write numbers with a period as decimal sign, whatever its own settings,
    // because number columns are fetched as text and GetColumnData replaces that sign afterwards.
    ExecuteImmediately("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'");
    ReadVersion();
    if (transaction_.IsOpen()) BeginTransaction();
    return Success;
}

// Runs a statement without binds or rows. The execute is skipped if the parse fails; the status
// tells only whether the entry points exist, not whether the server accepted the statement.
int16_t TOCIDataSource::ExecuteImmediately(const char* statement) {
    if (oci.oparse == nullptr || oci.oexec == nullptr) return EntryMissing;
    if (Repeat([&] { return oci.oparse(&cursor_, statement, -1, 0, 2); }) == 0)
        Repeat([&] { return oci.oexec(&cursor_); });
    return Success;
}

// Fetches one banner row through the shared cursor. The local variables are the define buffers, so
// the define and the fetch must stay together in this function.
int16_t TOCIDataSource::ReadVersion() {
    if (!loggedOn_ || !connection_) return General;
    if (oci.oparse == nullptr || oci.oexec == nullptr || oci.oexfet == nullptr || oci.odefin == nullptr)
        return EntryMissing;
    char banner[500] = {};
    int16_t indicator = 0;
    uint16_t length = 0, code = 0;
    if (Repeat([&] { return oci.oparse(&cursor_, "select banner from v$version", -1, 1, 2); }) != 0 ||
        Repeat([&] {
            return oci.odefin(&cursor_, 1, reinterpret_cast<uint8_t*>(banner), sizeof banner, OciType::String,
                              -1, &indicator, nullptr, -1, -1, &length, &code);
        }) != 0 ||
        Repeat([&] { return oci.oexfet(&cursor_, 1, 0, 0); }) != 0) {
        FetchErrorMessage(cursor_.returnCode);
        return General;
    }
    // Keeps the text terminated even if the banner fills the buffer.
    banner[sizeof banner - 1] = '\0';
    // From "Oracle7 Server Release 7.3.4" the first word becomes the name and the digits and dots
    // after the blank become version 7.3.4. A banner without a blank leaves both as they were.
    const char* blank = std::strchr(banner, ' ');
    if (banner[0] == '\0' || blank == nullptr) return Success;
    dbmsName_.Assign(banner, static_cast<uint32_t>(blank - banner));
    std::string version;
    for (const char* p = blank + 1; *p != '\0'; ++p)
        if ((*p >= '0' && *p <= '9') || *p == '.') version += *p;
    dbmsVersion_.Assign(version.data(), static_cast<uint32_t>(version.size()));
    return Success;
}

int16_t TOCIDataSource::Disconnect(int32_t) {
    return Logoff();
}

int16_t TOCIDataSource::Logoff() {
    // Either flag alone is reason enough to go on, since a failed cursor open leaves a logon
    // without a cursor.
    if (!loggedOn_ && !cursorOpen_) return Success;
    // The transaction is ended while the logon is still there to carry the call.
    if (transaction_.IsOpen()) EndTransaction(false);
    if (oci.oclose == nullptr) return EntryMissing;
    // The cursor belongs to the logon, so it is closed before connection_ is reset, whose
    // destructor logs off.
    if (cursorOpen_) oci.oclose(&cursor_);
    connection_.reset();
    loggedOn_ = cursorOpen_ = connectionUsable_ = false;
    return Success;
}

int16_t TOCIDataSource::ExecuteStatement(const char* statement) {
    return ExecuteOCI(statement);
}

// Runs a count query and reads its single value at once. The window is set to one row, and count_
// must go to -1 because FinishCount would otherwise return early and keep the old number.
int16_t TOCIDataSource::ExecuteCountStatement(const char* statement) {
    ResetStatement();
    firstRow_ = 1;
    maximumRows_ = 1;
    count_ = -1;
    int16_t status = ExecuteOCI(statement);
    return status != Success ? status : FinishCount();
}

// The literals a statement binds for itself are its own, whatever way it ends: the values bound before it
// (which a search shares with its count statement) stay, and each statement numbers its own after them.
int16_t TOCIDataSource::ExecuteOCI(const char* statement) {
    // If two values came from outside, a literal bound here becomes :v3 and is dropped again
    // below, leaving the two.
    const uint32_t shared = parameterValues_.GetCount();
    const int16_t status = ParseBindAndExecute(statement);
    DropParametersAfter(shared);
    return status;
}

// Takes a statement as far as execution. The order is fixed: binds and defines belong to the
// parsed statement, so they cannot come before the parse, and the execute needs both.
int16_t TOCIDataSource::ParseBindAndExecute(const char* statement) {
    if (statement == nullptr) return General;
    if (!loggedOn_ || !cursorOpen_) return NotConnected;
    statementText_ = statement;
    if (statementText_.IsEmpty()) return General;
    CText text(statementText_);
    // A statement of at most 2000 characters has no room for a literal of 2000 and its quotes, so
    // without a carriage return there is nothing to bind and the scan is skipped.
    if (text.GetCharacterCount() > 2000 || text.Find("\r", 0, true) >= 0) BindLongLiterals(text);
    // Has to come after the binding: a literal moved into a bound value keeps its carriage
    // returns, while those still in the text turn into line feeds.
    text.ReplaceAllCase("\r", "\n");
    lastStatement_ = text;
    statementActive_ = true;
    if (oci.oparse == nullptr) return EntryMissing;
    if (Repeat([&] { return oci.oparse(&cursor_, text.GetText(), -1, 1, 2); }) != 0) {
        FetchErrorMessage(cursor_.returnCode);
        return General;
    }
    if (BindParameters() != Success) return General;
    // The previous select list is dropped for other statements as well as queries, so after an
    // update definedItemCount_ is 0 and GetColumnData refuses to read.
    describes_.clear();
    defines_.clear();
    definedItemCount_ = 0;
    if (cursor_.functionType == kOciQueryFunctionType && DescribeAndDefine() != Success) return General;
    if (oci.oexec == nullptr) return EntryMissing;
    if (Repeat([&] { return oci.oexec(&cursor_); }) != 0) {
        FetchErrorMessage(cursor_.returnCode);
        return General;
    }
    TRequestContext* context = GetContext();
    TQuerySpecification* action = context != nullptr ? context->GetCurrentSpecification() : nullptr;
    // A search action leaves the request's affected rows alone; other actions, or none at all, set
    // them from the cursor.
    if (context != nullptr && (action == nullptr || action->GetTypeCode() != FourCC("srch")))
        context->SetAffectedRows(static_cast<int32_t>(cursor_.rowsProcessed));
    // Other statements have no rows to fetch and are finished here, while a query stays active for
    // FetchRow.
    if (cursor_.functionType != kOciQueryFunctionType) statementActive_ = false;
    return Success;
}

// A query gives -1, because its count in the cursor is the number of rows fetched so far, not of
// rows changed.
int32_t TOCIDataSource::GetAffectedRows() {
    return cursor_.functionType == kOciQueryFunctionType ? -1 : static_cast<int32_t>(cursor_.rowsProcessed);
}

// Only literals are bound: a quote inside a quoted name or a comment opens none.
void TOCIDataSource::BindLongLiterals(CText& statement) {
    // The statement is copied piece by piece into bound, with a placeholder wherever a literal is
    // moved out.
    const SqlTextReader reader(statement);
    std::string bound;
    for (uint32_t at = 0; at < reader.Count();) {
        const SqlPiece piece = reader.PieceAt(at);
        // Moves on before the piece is handled, so that the continue below advances as well.
        at = piece.end;
        if (piece.kind == SqlPiece::Kind::Literal && piece.terminated) {
            CText value = reader.LiteralContent(piece);
            const uint32_t length = value.GetCharacterCount();
            const bool needsBinding = length > LiteralBindLimit ||
                                      (length > 0 && std::memchr(value.GetText(), '\r', length) != nullptr);
            // On success value has been turned into its placeholder. If binding is refused, the
            // literal is copied unchanged below.
            if (needsBinding && BindParameter(value, FourCC("vcha"))) {
                bound += value.GetText();
                continue;
            }
        }
        bound.append(statement.GetText() + piece.start, piece.end - piece.start);
    }
    statement.Assign(bound.data(), static_cast<uint32_t>(bound.size()));
}

// Stores a copy of the value and overwrites the argument with its placeholder: with two values
// already stored, the new one becomes :v3. An empty value, or binding switched off, returns false
// and leaves the argument as it was.
bool TOCIDataSource::BindParameter(CText& value, uint32_t typeCode) {
    if (!ParameterBindingSwitch || value.IsEmpty()) return false;
    // Types and values are matched by index, so both arrays must grow together.
    parameterTypes_.Add(typeCode);
    parameterValues_.Add(new CText(value));
    value = ":v";
    value.AppendUnsignedLong(parameterValues_.GetCount());
    return true;
}

// Binds the stored values by name, the one at index 0 to :v1 and so on, which matches the
// numbering in BindParameter.
int16_t TOCIDataSource::BindParameters() {
    for (uint32_t i = 0; i < parameterValues_.GetCount(); ++i) {
        if (oci.obndrv == nullptr) return EntryMissing;
        const CText& value = *parameterValues_.GetAt(i);
        const uint32_t type = *parameterTypes_.ElementAt(i);
        const uint32_t characters = value.GetCharacterCount();
        const std::string name = ":v" + std::to_string(i + 1);
        // Copied by count rather than up to a NUL, since binary values may contain NUL bytes.
        std::string bytes(value.GetText(), characters);
        // Starts from character data with a length prefix. Binary types change to the raw form,
        // and a vcha below 65536 characters changes to a NUL-terminated string whose length counts
        // the NUL, so 10 characters give 11.
        int external = OciType::LongVarchar, length = -1;
        if (type == FourCC("biny") || type == FourCC("lbin") || type == FourCC("vbin")) {
            external = OciType::LongVarRaw;
        } else if (type == FourCC("vcha") && characters < 65536) {
            external = OciType::String;
            length = static_cast<int>(characters) + 1;
        }
        if (external != OciType::String) {
            // The length prefix: the whole value with its NUL for raw data, without it for characters.
            const uint32_t prefix = external == OciType::LongVarRaw ? characters + 1 : characters;
            // For 70000 characters of text these four bytes hold 70000; they do not count
            // themselves.
            bytes.insert(0, reinterpret_cast<const char*>(&prefix), 4);
        }
        bytes.push_back('\0');
        if (Repeat([&] {
                return oci.obndrv(&cursor_, name.c_str(), static_cast<int>(name.size()),
                                  reinterpret_cast<uint8_t*>(bytes.data()), length, external, -1, nullptr,
                                  nullptr, -1, -1);
            }) != 0) {
            FetchErrorMessage(cursor_.returnCode);
            return static_cast<int16_t>(cursor_.returnCode);
        }
    }
    return Success;
}

// Works in two passes: it describes positions from 1 upwards until one lies outside the select
// list, then defines a buffer for each. Afterwards describes_ and defines_ have the same length,
// and position p is found at index p - 1.
int16_t TOCIDataSource::DescribeAndDefine() {
    if (oci.odescr == nullptr || oci.odefin == nullptr) return EntryMissing;
    for (int position = 1; position <= MaximumSelectItems; ++position) {
        DescribeRecord record;
        if (Repeat([&] {
                return oci.odescr(&cursor_, position, &record.databaseSize, &record.internalType, record.name,
                                  &record.nameLength, &record.displaySize, &record.precision, &record.scale,
                                  &record.nullsAllowed);
            }) != 0) {
            // This code is the normal end of the list, not an error, so no message is fetched for
            // it.
            if (cursor_.returnCode == OciCode::NotInSelectList) break;
            FetchErrorMessage(cursor_.returnCode);
            return Memory;
        }
        describes_.push_back(record);
        // The client writes into this record at each fetch, so its address must not change.
        // Allocated on its own, it stays put whatever the vector does.
        defines_.push_back(std::make_unique<DefineRecord>());
    }
    definedItemCount_ = static_cast<int32_t>(describes_.size());
    for (int32_t i = 0; i < definedItemCount_; ++i)
        if (DefineItem(i + 1, describes_[i], *defines_[i]) != Success) return Memory;
    return Success;
}

// Picks a buffer and an external type for one column and registers them with the client, which
// fills buffer, indicator and length at each fetch. Where a size has to be assumed, describe is
// changed too.
int16_t TOCIDataSource::DefineItem(int position, DescribeRecord& describe, DefineRecord& record) {
    uint8_t* buffer;
    int length, external;
    OCIDefine& define = record.define;
    const int16_t type = describe.internalType;
    if (IsLongType(type)) {
        uint32_t size = DefaultLongSize;
        CText configured;
        if (GetContext() != nullptr && GetContext()->GetServerState() != nullptr) {
            GetContext()->GetServerState()->GetVariableValue(GetContext(), CText("itemBufferSize"),
                                                             CText("system"), configured);
            // A positive setting replaces the default; empty text, 0 or text that is no number
            // keeps it.
            if (ReadUnsigned(configured) > 0) size = ReadUnsigned(configured);
        }
        // Four more bytes for the length prefix: the default of 262144 gives a buffer of 262148.
        define.longSize = size + 4;
        define.longValue = std::make_unique<uint8_t[]>(define.longSize);
        std::memcpy(define.longValue.get(), &size, 4);
        buffer = define.longValue.get();
        // The two types without a length prefix are fetched as their prefixed counterparts, so
        // ReadDefinedItem finds a length in the first four bytes whichever long type the column
        // has.
        external = type == OciType::Long      ? OciType::LongVarchar
                   : type == OciType::LongRaw ? OciType::LongVarRaw
                                              : type;
        length = -1;
    } else if (type == OciType::Date) {
        // Dates are fetched in the server's binary form and become text later, in FormatDate.
        buffer = record.date;
        external = OciType::Date;
        length = 10;
    } else if (type == OciType::Raw) {
        describe.databaseSize = 255;
        define.shortSize = 256;
        define.shortValue = std::make_unique<uint8_t[]>(define.shortSize);
        buffer = define.shortValue.get();
        external = OciType::Raw;
        length = 256;
    } else {
        if (type == OciType::RowId) describe.databaseSize = 18;
        // Without this, a column reported with size 0 would be given room for its NUL only.
        if (type == OciType::Varchar2 && describe.databaseSize == 0) describe.databaseSize = 2000;
        // A column of 30 characters gets 32 bytes and is defined with length 31, its text and the
        // NUL. Numbers take this way too and arrive as text.
        define.shortSize = static_cast<uint32_t>(std::max(describe.databaseSize, 0)) + 2;
        define.shortValue = std::make_unique<uint8_t[]>(define.shortSize);
        buffer = define.shortValue.get();
        external = OciType::String;
        length = describe.databaseSize + 1;
    }
    if (Repeat([&] {
            return oci.odefin(&cursor_, position, buffer, length, external, -1, &record.indicator, nullptr,
                              -1, -1, &record.returnedLength, &record.returnCode);
        }) != 0) {
        FetchErrorMessage(cursor_.returnCode);
        return Memory;
    }
    return Success;
}

// Fetches a row into the define buffers and, if that worked, lets the base class go on with it.
int16_t TOCIDataSource::FetchRow() {
    if (firstRow_ >= 2) {
        // With firstRow_ at 5, four rows are fetched and dropped; the 0 set afterwards keeps later
        // calls from skipping again.
        for (uint32_t skipped = 1; skipped < firstRow_; ++skipped)
            if (FetchOneRow() != Success) break;
        firstRow_ = 0;
    }
    const int16_t fetched = FetchOneRow();
    if (fetched == Success) {
        const int16_t status = TDataSource::FetchRow();
        columnPosition_ = 0;
        return status;
    }
    columnPosition_ = 0;
    // 100 is the sign FetchOneRow gives for the end of the rows; other failures become General.
    if (fetched == 100) {
        statementActive_ = false;
        return NoData;
    }
    return General;
}

int16_t TOCIDataSource::FetchOneRow() {
    // rowsProcessed counts the rows fetched from the cursor, including those FetchRow skipped. A
    // maximum of 0 means no limit.
    if (maximumRows_ != 0 && cursor_.rowsProcessed >= maximumRows_) return 100;
    if (oci.ofetch == nullptr) return EntryMissing;
    if (Repeat([&] { return oci.ofetch(&cursor_); }) != 0) {
        if (cursor_.returnCode == OciCode::NoDataFound) return 100;
        FetchErrorMessage(cursor_.returnCode);
        return Memory;
    }
    // columnCount_ is negative only until the first row after a reset, so the columns are counted
    // once for a result.
    return columnCount_ < 0 ? CountSelectItems() : Success;
}

// Describes positions up to the end of the select list and keeps only their number. After an error
// columnCount_ stays negative.
int16_t TOCIDataSource::CountSelectItems() {
    int16_t count = 0;
    for (int position = 1; position <= MaximumSelectItems; ++position) {
        DescribeRecord record;
        if (Repeat([&] {
                return oci.odescr(&cursor_, position, &record.databaseSize, &record.internalType, record.name,
                                  &record.nameLength, &record.displaySize, &record.precision, &record.scale,
                                  &record.nullsAllowed);
            }) != 0) {
            if (cursor_.returnCode != OciCode::NotInSelectList) {
                FetchErrorMessage(cursor_.returnCode);
                return Memory;
            }
            break;
        }
        ++count;
    }
    columnCount_ = count;
    return Success;
}

// A result whose columns are not yet counted is complete as well, so no column is asked for before
// a row has been fetched.
bool TOCIDataSource::IsRowComplete() {
    return columnCount_ < 0 || columnPosition_ >= columnCount_;
}

// Reads the next column of the row. On success length is one more than the value's own length, so
// 5 characters give 6, while a null value gives 0.
int16_t TOCIDataSource::GetColumnData(char* buffer, uint32_t size, int32_t& length) {
    if (columnPosition_ < 0 || columnPosition_ >= definedItemCount_) return General;
    length = 0;
    if (columnCount_ < 0) return General;
    // From here columnPosition_ is the position counted from 1, which is why the describe index
    // below subtracts 1. It moves on even if the read fails.
    ++columnPosition_;
    const int16_t status = ReadDefinedItem(columnPosition_, buffer, size, length);
    if (status == 100) return NoData;
    if (status != Success) return General;
    const int16_t type = describes_[columnPosition_ - 1].internalType;
    // A length of -1 marks null and skips the conversion; the last branch then turns it into 0.
    if ((type == OciType::Number || type == OciType::Float) && length != -1) {
        if (GetContext() != nullptr)
            length = static_cast<int32_t>(ReplaceDecimalChar(*GetContext(), buffer, size, length));
        length += 1;
    } else if (type == OciType::Date && length != -1) {
        length = FormatDate(buffer, size);
    } else {
        length += 1;
    }
    if (length == -1 || length == -4) length = 0;
    return Success;
}

// Copies one column out of its define buffer, with position counted from 1. The length excludes
// any NUL, and GetColumnData adds one afterwards.
int16_t TOCIDataSource::ReadDefinedItem(int32_t position, char* buffer, uint32_t size, int32_t& length) {
    if (position < 1 || position > definedItemCount_ || size == 0) return Memory;
    DefineRecord& record = *defines_[position - 1];
    OCIDefine& define = record.define;
    const int16_t type = describes_[position - 1].internalType;
    length = record.returnedLength;
    if (record.indicator < 0) {
        buffer[0] = '\0';
        // An indicator of -1 is the client's sign for null.
        if (record.indicator == -1) length = -1;
        return Success;
    }
    if (IsLongType(type)) {
        uint32_t stored = 0;
        std::memcpy(&stored, define.longValue.get(), 4);
        // The length written by the client is limited by the caller's buffer and by the room
        // behind the prefix, so a longer value is cut.
        stored = std::min({stored, size, define.longSize - 4});
        std::memcpy(buffer, define.longValue.get() + 4, stored);
        length = static_cast<int32_t>(stored);
        std::memset(define.longValue.get(), 0, std::min(size, define.longSize));
    } else if (type == OciType::Date) {
        if (size < sizeof record.date) return Memory;
        const uint8_t* date = record.date;
        // The binary date stores century and year plus 100, and hour, minute and second plus 1.
        // The bytes 120, 124, 3, 15, 14, 31, 1 become 20, 24, 2, 15, 13, 30, 0, which is 15 March
        // 2024, 13:30:00, with the month counted from 0 as struct tm expects.
        const uint8_t converted[7] = {
            static_cast<uint8_t>(date[0] - 100), static_cast<uint8_t>(date[1] - 100),
            static_cast<uint8_t>(date[2] - 1),   date[3],
            static_cast<uint8_t>(date[4] - 1),   static_cast<uint8_t>(date[5] - 1),
            static_cast<uint8_t>(date[6] - 1)};
        std::memcpy(buffer, converted, sizeof converted);
        length = sizeof converted;
    } else if (type == OciType::Raw) {
        const uint32_t stored =
            std::min<uint32_t>(std::min<uint32_t>(record.returnedLength, size), define.shortSize);
        std::memcpy(buffer, define.shortValue.get(), stored);
        length = static_cast<int32_t>(stored);
        std::memset(define.shortValue.get(), 0, define.shortSize);
    } else {
        const char* text = reinterpret_cast<const char*>(define.shortValue.get());
        // Searches for the NUL only within the smaller of the two buffers. Finding size characters
        // means that the caller's buffer has no room left for a NUL.
        const size_t characters = strnlen(text, std::min(size, define.shortSize));
        if (characters >= size) {
            // The first 16 characters of the message, as far as the buffer holds them.
            length = CopyValueText(std::string("ERROR Text too large", 16), buffer, size) - 1;
        } else {
            std::memcpy(buffer, text, characters);
            buffer[characters] = '\0';
            length = static_cast<int32_t>(characters);
        }
    }
    return Success;
}

// Works in place: buffer holds the seven bytes from ReadDefinedItem on entry and the text on
// return, so the bytes must be read into time before the text is written. The result counts the
// NUL.
int32_t TOCIDataSource::FormatDate(char* buffer, uint32_t size) {
    CText format;
    if (GetContext() != nullptr) GetContext()->GetTimestampFormat(format);
    if (format.IsEmpty()) format = "%Y/%m/%d %H:%M:%S";
    const auto* date = reinterpret_cast<const uint8_t*>(buffer);
    struct tm time = {};
    // Century 20 and year 24 give 2024, stored as 124 because struct tm counts years from 1900.
    time.tm_year = date[0] * 100 + date[1] - 1900;
    time.tm_mon = date[2], time.tm_mday = date[3];
    time.tm_hour = date[4], time.tm_min = date[5], time.tm_sec = date[6];
    // A value of -1 leaves open whether daylight saving time applies.
    time.tm_isdst = -1;
    NormaliseDate(time);
    std::string text;
    FormatDateByRange(format, time, text);
    return CopyValueText(text, buffer, size);
}

// Reads the count as text from the first column of one row. A count already at 0 or more is kept
// without another fetch, and a failed or empty read leaves -1.
int16_t TOCIDataSource::FinishCount() {
    if (count_ >= 0) return Success;
    int16_t status = FetchOneRow();
    CText value;
    if (status == Success) {
        char text[256] = {};
        int32_t length = 0;
        // GetColumnData reads at the current position, so this has to point to the first column.
        columnPosition_ = 0;
        status = GetColumnData(text, sizeof text, length);
        if (status == Success) value = text;
    }
    count_ = status == Success && !value.IsEmpty() ? static_cast<int32_t>(ReadUnsigned(value)) : -1;
    SetCountWanted(count_ >= 0);
    return status == 100 ? NoData : status;
}

// Empties both arrays together, since they are matched by index; the next value bound is :v1
// again.
void TOCIDataSource::EndStatement(int16_t) {
    parameterValues_.DeleteAll();
    parameterTypes_.RemoveAll();
}

// Works on the logon, not the cursor, so it covers the changes made over this connection since the
// last commit or rollback.
int16_t TOCIDataSource::Commit() {
    if (oci.ocom == nullptr) return EntryMissing;
    return Repeat([&] { return oci.ocom(Logon()); }) == 0 ? Success : General;
}

int16_t TOCIDataSource::Rollback() {
    if (oci.orol == nullptr) return EntryMissing;
    return Repeat([&] { return oci.orol(Logon()); }) == 0 ? Success : General;
}

bool TOCIDataSource::CanBeginTransaction() {
    return loggedOn_;
}

// Answers from members without asking the server, so a dropped connection shows only once it has
// been logged off.
bool TOCIDataSource::CheckConnection() {
    return connectionUsable_ && connection_ != nullptr;
}

// True from the logon on, even if no cursor could be opened after it.
bool TOCIDataSource::IsConnected() {
    return loggedOn_ && connection_ != nullptr;
}

// Interrupts the call in progress on the logon; without a connection it does nothing.
void TOCIDataSource::CancelStatement() {
    if (oci.obreak != nullptr && Logon() != nullptr) oci.obreak(Logon());
}

// The row limit counts from the first row of the result, so it is moved by the rows to skip: first
// row 11 with a maximum of 10 gives 20, and rows 11 to 20 are returned.
void TOCIDataSource::SetFetchWindow(const CText& firstRow, const CText& maximumRows) {
    firstRow_ = ReadUnsigned(firstRow);
    maximumRows_ = ReadUnsigned(maximumRows);
    if (firstRow_ > 1 && maximumRows_ != 0) maximumRows_ += firstRow_ - 1;
}

void TOCIDataSource::AppendNullLiteral(CText& text) {
    text.Append("NULL");
}

// Makes the next fetch count the columns again. The cursor itself is not touched, which lets
// FetchCatalogRows call this between execute and fetch.
void TOCIDataSource::ResetStatement() {
    columnCount_ = -1;
    columnPosition_ = 0;
    TDataSource::ResetStatement();
}

void TOCIDataSource::OpenTransactionState(uint8_t mode, int32_t isolation) {
    transaction_.Begin(mode, isolation);
}

bool TOCIDataSource::RestoreTransactionMode() {
    ExecuteImmediately("ALTER SESSION ISOLATION_LEVEL READ COMMITTED");
    return true;
}

int16_t TOCIDataSource::BeginTransaction() {
    if (transaction_.GetIsolation() == 2) ExecuteImmediately("ALTER SESSION ISOLATION_LEVEL SERIALIZABLE");
    return Success;
}

// The percent codes take the value's date, and the second argument tells the server how to read
// it: 15 March 2024 becomes TO_DATE('2024-03-15','YYYY-MM-DD').
void TOCIDataSource::MakeDateLiteral(CText& value, const CText& format) {
    MakeDateTimeLiteral(value, format, "TO_DATE('%Y-%m-%d','YYYY-MM-DD')");
}

// Without a date part the server fills in the first day of the current month, so only the time of
// the result carries meaning.
void TOCIDataSource::MakeTimeLiteral(CText& value, const CText& format) {
    MakeDateTimeLiteral(value, format, "TO_DATE('%H:%M:%S','HH24:MI:SS')");
}

// Minutes are MI in the server's format, because MM is the month.
void TOCIDataSource::MakeTimestampLiteral(CText& value, const CText& format) {
    MakeDateTimeLiteral(value, format, "TO_DATE('%Y-%m-%d %H:%M:%S','YYYY-MM-DD HH24:MI:SS')");
}

void TOCIDataSource::GetTypeName(CText& name) {
    name = "Oracle";
}

// The code takes four characters, hence the blank at the end.
uint32_t TOCIDataSource::GetKindCode() {
    return FourCC("oci ");
}

// Gives Oracle/07 as long as no banner has been read.
void TOCIDataSource::GetDbmsName(CText& name) {
    name = dbmsName_;
    name.Append("/");
    name.Append(dbmsVersion_.GetText());
}

// Hands over the stored error once: clearing errorMessageLength_ makes the next call return
// General until another error is fetched.
int16_t TOCIDataSource::NextErrorRecord(TErrorRecord& record) {
    if (errorMessageLength_ <= 0) return General;
    const int32_t length = errorMessageLength_;
    errorMessageLength_ = 0;
    if (length >= MessageBufferSize) return General;
    record = TErrorRecord{};
    record.errorClass = 3;
    record.errorNumber = errorCode_;
    const bool lost = IsLostConnection(errorCode_);
    if (lost && GetContext() != nullptr) {
        // For a lost connection the record is filled from ConnectionLost instead of the server's
        // message.
        FillErrorRecord(ConnectionLost, record);
    } else {
        const size_t n = std::min<size_t>(static_cast<size_t>(length), sizeof record.message - 1);
        std::memcpy(record.message, errorMessage_, n);
        record.message[n] = '\0';
    }
    // Comes last, when the error has already been copied into the record.
    if (lost) DisconnectCounted(1);
    return Success;
}

// Runs a catalog query and fetches its rows, which the callers then visit with SetCurrentRow. An
// error and an empty result both give 0.
int32_t TOCIDataSource::FetchCatalogRows(const CText& statement) {
    if (ExecuteOCI(statement.GetText()) != Success) return 0;
    ResetStatement();
    if (FetchAll() != Success) return 0;
    return GetRowCount();
}

// USERTABLES leaves out the tables of four system owners; a null filter or other text lists
// everything in the catalog view.
int32_t TOCIDataSource::ListTables(CTableCatalogArray& tables, const char* filter) {
    CText statement("select table_name, owner, table_type from all_catalog");
    if (filter != nullptr && std::strcmp(filter, "USERTABLES") == 0)
        statement.Append(" where owner not in ('PUBLIC','SYS','SYSTEM','SYSMAN')");
    const int32_t rows = FetchCatalogRows(statement);
    if (rows <= 0) {
        if (rows == 0) tables.ClearDynamicArray();
        return rows < 0 ? rows : 0;
    }
    for (int32_t row = 1; row <= rows; ++row) {
        // Stored rows are numbered from 1.
        SetCurrentRow(static_cast<uint32_t>(row));
        CText name, owner, type;
        if (GetColumnValue(1, name) != Success || GetColumnValue(2, owner) != Success ||
            GetColumnValue(3, type) != Success) {
            if (row == rows) {
                tables.ClearDynamicArray();
                return 0;
            }
            continue;
        }
        TTableCatalogRecord record;
        record.Clear();
        record.SetName(name.GetText());
        record.SetOwner(owner.GetText());
        record.SetType(type.GetText());
        tables.Add(record);
    }
    return rows;
}

// Finds the table behind a synonym. The owner and name may be used only when this returns true,
// which needs a non-empty table name.
bool TOCIDataSource::ResolveSynonym(const TTableCatalogRecord& table, CText& owner, CText& name) {
    // The synonym's row goes into an array of its own: the caller's array keeps its rows.
    TScratchArray scratch(*this);
    const std::string statement =
        "select table_owner, table_name from all_synonyms where synonym_name = " + QuotedLiteral(table.name);
    if (!scratch.IsReady() || ExecuteOCI(statement.c_str()) != Success) return false;
    ResetStatement();
    // Only the first matching row is used, so it is fetched directly instead of through
    // FetchCatalogRows.
    currentRow_ = 1;
    return FetchRow() == Success && GetColumnValue(1, owner) == Success &&
           GetColumnValue(2, name) == Success && !name.IsEmpty();
}

// For a synonym the query asks about the table behind it, and the records carry that table's name,
// not the synonym's.
int32_t TOCIDataSource::ListColumns(const TTableCatalogRecord& table, CColumnCatalogArray& columns) {
    CText owner(table.owner), name(table.name);
    if (CText(table.type).Equal(CText("SYNONYM")) && !ResolveSynonym(table, owner, name)) return 0;
    const std::string statement =
        "select column_name, data_type, data_precision, data_length, nullable from all_tab_columns where "
        "table_name = " +
        QuotedLiteral(name.GetText() ? name.GetText() : "") +
        " and owner = " + QuotedLiteral(owner.GetText() ? owner.GetText() : "");
    const int32_t rows = FetchCatalogRows(CText(statement.c_str()));
    if (rows <= 0) return rows < 0 ? rows : 0;
    for (int32_t row = 1; row <= rows; ++row) {
        SetCurrentRow(static_cast<uint32_t>(row));
        CText column, type, precision, length, nullable;
        if (GetColumnValue(1, column) != Success || GetColumnValue(2, type) != Success ||
            GetColumnValue(3, precision) != Success || GetColumnValue(4, length) != Success ||
            GetColumnValue(5, nullable) != Success) {
            if (row == rows) {
                columns.ClearDynamicArray();
                return 0;
            }
            continue;
        }
        TColumnCatalogRecord record;
        record.Initialise();
        record.SetTableName(name.GetText());
        record.SetColumnName(column.GetText());
        record.typeCode = TypeCodeFromName(type);
        // The precision is empty for types that have none and is then stored as 0.
        record.precision = precision.IsEmpty() ? 0 : std::atoi(precision.GetText());
        record.length = length.IsEmpty() ? 0 : std::atoi(length.GetText());
        record.nullsAllowed = nullable.Equal(CText("Y")) ? 1 : 0;
        columns.Add(record);
    }
    return rows;
}

// Answers from the describe records of the last query, without a call to the server. Types are
// reduced to dates, raw data and text, so a NUMBER column, which is fetched as text, is reported
// as CHAR.
int32_t TOCIDataSource::DescribeResultColumns(CColumnCatalogArray& columns) {
    for (const DescribeRecord& describe : describes_) {
        const int16_t type = describe.internalType;
        const char* typeName = type == OciType::Date ? "DATE"
                               : type == OciType::VarRaw || type == OciType::Raw ||
                                       type == OciType::LongRaw || type == OciType::LongVarRaw
                                   ? "VAR RAW"
                                   : "CHAR";
        TColumnCatalogRecord record;
        record.Initialise();
        // The client supplies the name's length; it is held within 0 to 199 before it is used for
        // copying.
        record.SetColumnName(describe.name, std::clamp(describe.nameLength, 0, 199));
        record.typeCode = TypeCodeFromName(CText(typeName));
        record.nullsAllowed = describe.nullsAllowed != 0 ? 1 : 0;
        columns.Add(record);
    }
    return static_cast<int32_t>(describes_.size());
}

// A type name outside the table, such as TIMESTAMP(6), is treated as vcha.
uint32_t TOCIDataSource::TypeCodeFromName(const CText& name) {
    static const struct {
        const char* name;
        uint32_t code;
    } types[] = {{"VARCHAR2", FourCC("vcha")}, {"NUMBER", FourCC("deci")},   {"INTEGER", FourCC("long")},
                 {"FLOAT", FourCC("dobl")},    {"STRING", FourCC("vcha")},   {"LONG", FourCC("lcha")},
                 {"ROWID", FourCC("vcha")},    {"DATE", FourCC("tims")},     {"VAR RAW", FourCC("vbin")},
                 {"RAW", FourCC("biny")},      {"LONG RAW", FourCC("lbin")}, {"VARCHAR", FourCC("vcha")},
                 {"CHAR", FourCC("text")},     {"MSLABEL", FourCC("vbin")}};
    for (const auto& type : types)
        if (name.Equal(CText(type.name))) return type.code;
    return FourCC("vcha");
}
