/*
 * Runs statements and catalogue queries through the DAL client library, behind the common data
 * source interface. Connecting opens a session, runs a set-up script, then opens the DBMS and the
 * database with scripts that BuildScript fills from catalogue templates. Statements go through
 * Run, and a count script or row limit submitted beforehand travels with them. Results arrive item
 * by item in GetColumnData, which joins the pieces and lets ConvertItem turn them into text in the
 * same buffer. A session_ of 0 means not connected; itemFlags_, count_ and countSubmitted_ carry
 * state between the fetch and count calls.
 */
#include "datasources/dal/DALDataSource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "datasources/dal/DalLibrary.h"
#include "datasources/format/LocaleDateFormat.h"
#include "datasources/format/TextView.h"
#include "datasources/format/ValueText.h"
#include "datasources/variables/ScratchArray.h"
#include "foundation/ConfigFile.h"
#include "foundation/StringCatalogue.h"
#include "model/FourCC.h"
#include "model/runtime/RequestContext.h"

using namespace DataSourceStatus;

namespace {

// Returned by Connect and OpenSession when a session already exists; the open session is left as
// it is.
constexpr int16_t SessionOpen = -103;
constexpr int16_t DatabaseSwitchFailed = -107;
// The largest int16_t, because DalGetItem takes the piece length as a 16-bit signed number.
constexpr uint32_t MaximumPiece = 32767;
constexpr size_t NameLimit = 255;

// These values are indexes into the kStringGroupDalProfile strings, so they must stay in step with
// the catalogue and cannot be renumbered freely.
enum DalScript : int16_t {
    DbmsNameText = 1,
    SetUp = 3,
    OpenDatabaseScript = 4,
    UseDatabase = 5,
    OpenDbmsScript = 6,
    ListDbmsScript = 7,
    ListDatabasesScript = 8,
    CloseDbmsScript = 10,
    HostFileName = 11,
    OpenDatabaseWithLogin = 12,
};

// Gives callers a pointer they can hand to C functions and std::string even when the text holds
// none.
const char* TextOf(const CText& text) {
    return text.GetText() != nullptr ? text.GetText() : "";
}

bool EqualNoCase(const char* a, const char* b) {
    return CText(a).Equal(CText(b));
}

// Null and empty text give 0, and strtoul stops at the first character that is not a digit, so "25
// rows" gives 25.
uint32_t ReadUnsigned(const char* text) {
    return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0;
}

// Cuts the name at 255 bytes and writes the terminator after it, so record.text needs room for
// 256.
void SetName(DalNameRecord& record, const char* text) {
    const size_t n = strnlen(text, NameLimit);
    std::memcpy(record.text, text, n);
    record.text[n] = '\0';
}

}  // namespace

CHostListArray::~CHostListArray() {
    while (GetCount() > 0) RemoveAt(GetCount() - 1);
}

// Collects the text before the first colon of each line as a host name. Lines without a colon,
// with an empty or overlong name, or with the name "rem" are skipped. From "one: x", "one: y" and
// "two: z" the list gets "one" and "two".
void CHostListArray::Parse(const char* bytes, size_t size) {
    for (size_t start = 0; start < size;) {
        const char* line = bytes + start;
        const char* feed = static_cast<const char*>(std::memchr(line, '\n', size - start));
        const size_t length = feed != nullptr ? static_cast<size_t>(feed - line) : size - start;
        // Moved on before the checks below, so that a skipped line still advances the loop. After
        // a last line without a line feed, start passes size and the loop ends.
        start += length + 1;
        const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
        if (colon == nullptr) continue;
        std::string name;
        // Keeps printable ASCII, spaces included, so carriage returns, tabs and other control
        // bytes do not become part of the name.
        for (const char* p = line; p < colon; ++p)
            if (*p >= ' ' && *p <= '~') name += *p;
        if (name.empty() || name.size() > NameLimit || EqualNoCase(name.c_str(), "rem")) continue;
        // Compares with the last stored name only: repeats that follow each other collapse into
        // one entry, while a name that comes back after a different one is added again.
        if (GetCount() > 0 && EqualNoCase(ElementAt(GetCount() - 1)->text, name.c_str())) continue;
        DalNameRecord record{};
        SetName(record, name.c_str());
        Add(record);
    }
}

// A library that fails to load is reported but does not stop construction, and the host list is
// read either way, so Exists can still answer.
TDALDataSource::TDALDataSource(TRequestContext* context, const char* host, const char* database)
    : TDataSource(context, host, database), databaseName_(database) {
    libraryLoaded_ = LoadDalLibrary();
    if (!libraryLoaded_) ReportToContext(NotConnected, nullptr);
    ReadHostFile();
}

// The session is closed before the library is released, because closing it calls into that
// library. The library is released only if this object's own load succeeded.
TDALDataSource::~TDALDataSource() {
    if (session_ != 0) DisconnectCounted(1);
    if (libraryLoaded_) FreeDalLibrary();
}

void TDALDataSource::ReadHostFile() {
    CText name;
    LoadBuiltInString(kStringGroupDalProfile, HostFileName, name);
    OwnedString path;
    if (!MakeProductFilePath(TextOf(name), path)) return;
    std::ifstream file(path.GetText(), std::ios::binary);
    // A file that could not be opened yields no bytes, which leaves the host list empty. The extra
    // parentheses around the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    hosts_.Parse(bytes.data(), bytes.size());
}

bool TDALDataSource::Exists(const CText& name) {
    // The index is unsigned, so the loop runs from the count down to 1 and subtracts one on use;
    // testing for i >= 0 would never end it.
    for (uint32_t i = hosts_.GetCount(); i > 0; --i)
        if (EqualNoCase(hosts_.ElementAt(i - 1)->text, TextOf(name))) return true;
    return false;
}

// Loads a template and replaces each placeholder with its value, for example <brand> with the DBMS
// name. On false, script is left untouched and the caller must not run anything.
bool TDALDataSource::BuildScript(int16_t index,
                                 std::initializer_list<std::pair<const char*, const CText*>> values,
                                 CText255& script) {
    CText text;
    LoadBuiltInString(kStringGroupDalProfile, index, text);
    std::string built = TextOf(text);
    for (const auto& [placeholder, value] : values) {
        // Cut at a NUL byte, the value would name another DBMS, user or database.
        if (HoldsNul(*value)) return false;
        const std::string replacement = TextOf(*value);
        // A quote would end the script's quoted value; a brand stands unquoted, where ';' ends the statement.
        if (replacement.find('"') != std::string::npos) return false;
        if (std::strcmp(placeholder, "<brand>") == 0 && replacement.find(';') != std::string::npos)
            return false;
        // The search resumes behind the inserted value. A value that contains its own placeholder,
        // such as a user called "<user>", would otherwise be replaced again without end.
        for (size_t at = built.find(placeholder); at != std::string::npos;
             at = built.find(placeholder, at + replacement.size()))
            built.replace(at, std::strlen(placeholder), replacement);
    }
    // A script over 255 bytes is refused, since CText255 could hold only a part of it and a
    // shortened script would mean something else.
    if (built.size() > NameLimit) return false;
    script = built.c_str();
    return true;
}

// Answers General without sending anything when a value is refused or the script is too long, so
// that result does not always come from the server.
int16_t TDALDataSource::ExecuteScript(int16_t index,
                                      std::initializer_list<std::pair<const char*, const CText*>> values) {
    CText255 script;
    if (!BuildScript(index, values, script)) return General;
    return Execute(script.GetText());
}

// Opens the session and runs the set-up script. CannotConnect means no session exists; another
// failure means the session is open but not set up, and the caller has to close it.
int16_t TDALDataSource::LogOn() {
    CText host, user, password;
    GetName(host);
    GetLogin(user, password);
    uint8_t extra = 0;
    int32_t session = 0;
    if (DalOpenSession(session, TextOf(host), TextOf(user), TextOf(password), &extra) != 0) {
        ReportErrors();
        return CannotConnect;
    }
    // Must be set before the script runs, since Run submits to session_.
    session_ = session;
    return ExecuteScript(SetUp, {});
}

// Works in stages, each run only if the one before succeeded: log on, open the DBMS if one is
// named, open the database if one is named. A failure after logging on closes the half-prepared
// session and is reported as DatabaseSwitchFailed, whichever stage failed.
int16_t TDALDataSource::Connect(bool) {
    if (session_ != 0) return SessionOpen;
    int16_t status = LogOn();
    if (status == CannotConnect) return status;
    if (status == Success && !dbmsName_.IsEmpty()) status = OpenDbms(dbmsName_, dbmsUser_, dbmsPassword_);
    if (status == Success && !databaseName_.IsEmpty())
        status = OpenDatabase(databaseName_, databaseUser_, databasePassword_);
    if (status == Success) return Success;
    DisconnectCounted(1);
    return DatabaseSwitchFailed;
}

// Logs on without opening a DBMS or database, for callers that do so themselves. An item buffer
// size that is already set is kept; only a size of 0 is replaced by the largest piece.
int16_t TDALDataSource::OpenSession() {
    if (session_ != 0) return SessionOpen;
    if (GetItemBufferSize() == 0 && SetItemBufferSize(MaximumPiece) != Success) return Memory;
    const int16_t status = LogOn();
    if (status == CannotConnect || status == Success) return status;
    DisconnectCounted(1);
    return status;
}

int16_t TDALDataSource::Disconnect(int32_t) {
    const int32_t session = session_;
    // Cleared before the close call, so the object counts as disconnected even when the library
    // reports a failure.
    session_ = 0;
    dbmsOpen_ = databaseOpen_ = false;
    return DalCloseSession(session) == 0 ? Success : General;
}

bool TDALDataSource::IsConnected() {
    return session_ != 0;
}

int16_t TDALDataSource::OpenDbms(const CText& name, const CText& user, const CText& password) {
    const int16_t status =
        ExecuteScript(OpenDbmsScript, {{"<brand>", &name}, {"<user>", &user}, {"<password>", &password}});
    if (status == Success) dbmsOpen_ = true;
    return status;
}

int16_t TDALDataSource::CloseDbms(const CText& name) {
    const int16_t status = ExecuteScript(CloseDbmsScript, {{"<brand>", &name}});
    // Closing the DBMS also ends the database opened through it, so both flags fall together.
    if (status == Success) dbmsOpen_ = databaseOpen_ = false;
    return status;
}

int16_t TDALDataSource::OpenDatabase(const CText& database, const CText& user, const CText& password) {
    // The login script needs both parts; a user without a password, or the reverse, falls back to
    // the plain script.
    const bool login = !user.IsEmpty() && !password.IsEmpty();
    const int16_t status =
        login ? ExecuteScript(OpenDatabaseWithLogin,
                              {{"<user>", &user}, {"<password>", &password}, {"<***>", &database}})
              : ExecuteScript(OpenDatabaseScript, {{"<***>", &database}});
    if (status == Success) databaseOpen_ = true;
    return status;
}

// Switches the open session to another database. Asking for the one already named in databaseName_
// succeeds without a script.
int16_t TDALDataSource::SelectDatabase(const CText& database) {
    if (database.Equal(databaseName_)) return Success;
    if (ExecuteScript(UseDatabase, {{"<***>", &database}}) != Success) return DatabaseSwitchFailed;
    // Stored only after the script succeeded: after a failed switch the old name stays, and asking
    // again sends the script again.
    databaseName_ = database;
    return Success;
}

void TDALDataSource::SetDbms(const CText& name, const CText& user, const CText& password) {
    dbmsName_ = name;
    dbmsUser_ = user;
    dbmsPassword_ = password;
}

void TDALDataSource::GetDbmsLogin(CText& name, CText& user, CText& password) const {
    name = dbmsName_;
    user = dbmsUser_;
    password = dbmsPassword_;
}

// An empty name keeps the current database and changes only the login.
void TDALDataSource::SetDatabase(const CText& user, const CText& password, const CText& name) {
    databaseUser_ = user;
    databasePassword_ = password;
    if (!name.IsEmpty()) databaseName_ = name;
}

void TDALDataSource::GetDatabase(CText& database) {
    database = databaseName_;
    // The tags are expanded in the caller's copy, so databaseName_ keeps its unexpanded text.
    if (GetContext() != nullptr) GetContext()->ExpandMetaTags(database, -1, 0, 0, 1, 0);
}

int16_t TDALDataSource::ExecuteStatement(const char* statement) {
    const int16_t status = Run(statement);
    if (status == Success) ShowAffectedRows();
    return status;
}

// Submits the statement and runs whatever is pending with it, including a count script or row
// limit submitted earlier. Clearing countSubmitted_ records that the count script has gone along,
// so GetCount will not run it a second time.
int16_t TDALDataSource::Run(const char* statement) {
    errorTaken_ = false;
    countSubmitted_ = false;
    std::string text = statement != nullptr ? statement : "";
    // The script language needs the closing semicolon; an empty statement becomes a lone ";".
    if (text.empty() || text.back() != ';') text += ';';
    const int16_t submitted = DalSubmit(session_, text.c_str(), -1);
    if (submitted == DalStatus::NotLoaded) return NotConnected;
    if (submitted != 0) return General;
    return DalRun(session_) == 0 ? Success : General;
}

// The count script travels with the next statement, so what an earlier statement left pending is dropped
// here, before it, and not by the fetch window that follows.
int16_t TDALDataSource::ExecuteCountStatement(const char* statement) {
    // A count_ of -1 means that no count has been read; FinishCount and GetCount both test for it.
    count_ = -1;
    std::string text = statement != nullptr ? statement : "";
    if (text.empty() || text.back() != ';') text += ';';
    DalCancel(session_, 0);
    // Submitted but not run: the next Run carries it. A refused submit shows only in
    // countSubmitted_, and GetCount then answers -1.
    countSubmitted_ = DalSubmit(session_, text.c_str(), -1) == 0;
    return Success;
}

// Goes through Run and not ExecuteStatement, so no affected rows are shown for it.
int16_t TDALDataSource::Commit() {
    return Run("COMMIT;");
}

int16_t TDALDataSource::Rollback() {
    return Run("ROLLBACK;");
}

// Only records the mode and isolation; BeginTransaction is what sends a statement.
void TDALDataSource::OpenTransactionState(uint8_t mode, int32_t isolation) {
    transaction_.Begin(mode, isolation);
}

int16_t TDALDataSource::BeginTransaction() {
    return Run("BEGIN TRANSACTION;");
}

int32_t TDALDataSource::GetAffectedRows() {
    int32_t rows = -1;
    return DalGetAffectedRows(session_, rows) == 0 ? rows : -1;
}

// Answers 1 while the statement is still working, so a caller can tell waiting from success, end
// of data and failure.
int16_t TDALDataSource::PollExecution() {
    switch (DalGetStatus(session_)) {
        case DalStatus::Working:
            return 1;
        case DalStatus::Success:
        case DalStatus::Ready:
            return Success;
        case DalStatus::NoMoreData:
            return NoData;
        default:
            return General;
    }
}

// Reads the next item of the row into buffer and converts it there. The library may deliver it in
// pieces: for a buffer of 40000 bytes the first request is for 32767, and after a full piece the
// second is for 7233. length stays 0 unless an item was converted.
int16_t TDALDataSource::GetColumnData(char* buffer, uint32_t size, int32_t& length) {
    length = 0;
    if (size == 0) return General;
    uint32_t offset = 0;
    int16_t type = 64, scale = 0;
    int16_t delivered = static_cast<int16_t>(std::min(size, MaximumPiece));
    int16_t status = DalGetItem(session_, -1, &type, &delivered, &scale, &itemFlags_, buffer);
    while (status == 0 && (itemFlags_ & kDalMoreData) != 0) {
        offset += static_cast<uint32_t>(std::max<int16_t>(delivered, 0));
        if (offset >= size) {
            // The rest of a value longer than the buffer is read and dropped, so the next item stays in
            // place.
            char rest[1024];
            int16_t flags = itemFlags_;
            while (status == 0 && (flags & kDalMoreData) != 0) {
                int16_t piece = sizeof rest;
                status = DalGetItem(session_, -1, nullptr, &piece, nullptr, &flags, rest);
            }
            // Only the more-data bit is cleared. The other bits come from the last piece read, and
            // IsRowComplete still needs the end-of-row bit among them.
            itemFlags_ = static_cast<int16_t>(flags & ~kDalMoreData);
            // The bytes kept are already counted in offset, so a remaining value here would count
            // them twice.
            delivered = 0;
            break;
        }
        delivered = static_cast<int16_t>(std::min(size - offset, MaximumPiece));
        // Set again for each piece, because the call leaves the item's own type in this variable,
        // which ConvertItem later switches on.
        type = 64;
        status = DalGetItem(session_, -1, &type, &delivered, &scale, &itemFlags_, buffer + offset);
    }
    if (status == DalStatus::Ready) return Success;
    if (status == DalStatus::NoMoreData) return NoData;
    if (status != 0) return General;
    length = ConvertItem(type, scale, buffer, size,
                         static_cast<int32_t>(offset) + std::max<int16_t>(delivered, 0));
    return Success;
}

// Replaces the raw bytes in buffer by text where the type calls for it and returns the resulting
// length. The case numbers are those MapDalType translates: 4 and 5 are floating point, 6 to 8
// date, time and timestamp, 10 and 11 decimal, 12 variable characters.
int32_t TDALDataSource::ConvertItem(int16_t type, int16_t scale, char* buffer, uint32_t size,
                                    int32_t delivered) {
    switch (type) {
        case 4:
        case 5: {
            double value = 0;
            if (type == 4) {
                float single = 0;
                // Copied out, since buffer need not be aligned for a float and is about to be
                // overwritten with the text. A short item leaves the other bytes zero.
                std::memcpy(&single, buffer, std::min<size_t>(sizeof single, static_cast<size_t>(delivered)));
                value = single;
            } else {
                std::memcpy(&value, buffer, std::min<size_t>(sizeof value, static_cast<size_t>(delivered)));
            }
            // Large enough for the longest double in this format: a sign, 309 digits, the point
            // and six decimals make 317 characters.
            char text[512];
            std::snprintf(text, sizeof text, "%f", value);
            // The length goes to ReplaceDecimalChar without the terminator, which the return below
            // adds back.
            int64_t n = CopyValueText(text, buffer, size) - 1;
            if (GetContext() != nullptr) n = ReplaceDecimalChar(*GetContext(), buffer, size, n);
            return static_cast<int32_t>(n) + 1;
        }
        case 6:
        case 7:
        case 8:
            return FormatTimeItem(type, buffer, size);
        case 10:
        case 11: {
            std::string text;
            // Packed decimal holds two digits a byte, except that the last low nibble is the sign.
            // Bytes 12 34 5C with scale 2 give 5 digits and point 3, so the separator follows the
            // third digit: "123.45".
            const int32_t digits = 2 * delivered - 1;
            const int32_t point = scale > 0 ? digits - scale : 0;
            CText separator(".");
            if (GetContext() != nullptr) GetContext()->GetDecimalChar(separator);
            for (int32_t i = 0; i < digits; ++i) {
                const auto byte = static_cast<uint8_t>(buffer[i / 2]);
                const char digit = static_cast<char>('0' + (i % 2 == 0 ? byte >> 4 : byte & 0xF));
                // Leading zeros are dropped until the text holds something; the last digit is kept
                // regardless, so zero does not become empty. The separator also counts as
                // something, so bytes 00 00 5C with scale 2 give ".05".
                if (digit != '0' || !text.empty() || i == digits - 1) text += digit;
                if (point >= 1 && point <= digits - 1 && i + 1 == point)
                    text += separator.IsEmpty() ? '.' : separator.GetText()[0];
            }
            // An item of no bytes has no sign nibble to read.
            const int sign = delivered >= 1 ? static_cast<uint8_t>(buffer[delivered - 1]) & 0xF : 0;
            // Sign nibbles B and D mark a negative number; other values leave it unsigned.
            if (sign == 0xB || sign == 0xD) text.insert(0, "-");
            return CopyValueText(text, buffer, size);
        }
        case 12:
            // The terminating NUL stays inside the buffer: a value filling it loses its last byte.
            if (delivered > 0 && buffer[delivered - 1] != '\0') {
                // With size 10 and 10 bytes delivered, the length drops to 9, the NUL goes to
                // index 9 and 10 is returned.
                if (static_cast<uint32_t>(delivered) >= size) delivered = static_cast<int32_t>(size) - 1;
                buffer[delivered++] = '\0';
            }
            return delivered;
        case 13:
        case 14:
        case 15:
            return delivered + 1;
        default:
            return delivered;
    }
}

// Decodes a date, time or timestamp item and writes it back as text in the format of the context,
// or in a fixed one if that is empty. The fields are read out of buffer before CopyValueText
// overwrites it.
int32_t TDALDataSource::FormatTimeItem(int16_t type, char* buffer, uint32_t size) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    CText format;
    TRequestContext* context = GetContext();
    struct tm time = {};
    time.tm_isdst = -1;
    std::string text;
    if (type == 7) {
        std::time_t now = std::time(nullptr);
        // A time item has no date, so today's fills the other fields in case the format asks for
        // them.
        localtime_r(&now, &time);
        time.tm_hour = bytes[0], time.tm_min = bytes[1], time.tm_sec = bytes[2];
        if (context != nullptr) context->GetTimeFormat(format);
        if (format.IsEmpty()) format = "%H:%M:%S";
        FormatTimeInCLocale(TextOf(format), time, text);
        return CopyValueText(text, buffer, size);
    }
    if (type == 6) {
        // The year is two bytes, low byte first: E8 07 is 2024, stored as 124 because struct tm
        // counts from 1900. Its months count from 0, hence the subtraction.
        time.tm_year = (bytes[0] | bytes[1] << 8) - 1900, time.tm_mon = bytes[2] - 1, time.tm_mday = bytes[3];
        if (context != nullptr) context->GetDateFormat(format);
        if (format.IsEmpty()) format = "%Y/%m/%d";
    } else {
        time.tm_sec = bytes[1], time.tm_min = bytes[2], time.tm_hour = bytes[3];
        time.tm_mday = bytes[4], time.tm_mon = bytes[5] - 1, time.tm_year = (bytes[6] | bytes[7] << 8) - 1900;
        if (context != nullptr) context->GetTimestampFormat(format);
        if (format.IsEmpty()) format = "%Y/%m/%d %H:%M:%S";
    }
    NormaliseDate(time);
    FormatDateByRange(format, time, text);
    return CopyValueText(text, buffer, size);
}

bool TDALDataSource::IsRowComplete() {
    return (itemFlags_ & kDalLastItemOfRow) != 0;
}

int16_t TDALDataSource::FetchRow() {
    const int16_t status = TDataSource::FetchRow();
    // The flags of the last item read must not survive, or IsRowComplete would answer true before
    // the next row has delivered anything.
    itemFlags_ = 0;
    return status;
}

// Reads the count as an ordinary item and keeps it in count_; once a count is there, the call does
// nothing more. An item that cannot be read as a number counts as 0.
int16_t TDALDataSource::FinishCount() {
    if (count_ >= 0) return Success;
    char text[256] = {};
    int32_t length = 0;
    // One byte less than the array, so the zero it was initialised with still ends the text.
    GetColumnData(text, sizeof text - 1, length);
    count_ = static_cast<int32_t>(ReadUnsigned(text));
    // The count's own end-of-row flag must not be taken for that of the statement's first row.
    itemFlags_ = 0;
    SetCountWanted(count_ >= 0);
    return PollExecution();
}

// A count asked for before any statement has carried its script (a keyed change counts the rows it would
// change first) runs on its own.
int32_t TDALDataSource::GetCount() {
    // Answers directly when the count is known or no script is waiting; the latter gives -1 if
    // none was read.
    if (!countSubmitted_ || count_ >= 0) return count_;
    countSubmitted_ = false;
    if (DalRun(session_) == 0) {
        SetCountWanted(true);
        FetchRow();
    }
    // Drops what is left of the count's run, so that it does not mix with the next statement.
    DalCancel(session_, 0);
    return count_;
}

// Gives at most one record per round: the first call fills it and sets errorTaken_, the next
// answers General and clears the flag. A caller that loops until the status is not Success
// therefore stops, and Run starts a new round.
int16_t TDALDataSource::NextErrorRecord(TErrorRecord& record) {
    if (errorTaken_) {
        errorTaken_ = false;
        return General;
    }
    int32_t number = 0, position = 0;
    char text1[kDalErrorTextSize] = {}, detail[kDalErrorTextSize] = {}, message[kDalErrorTextSize] = {};
    if (DalGetError(session_, &number, &position, text1, detail, message) != 0) return General;
    record = TErrorRecord{};
    record.errorClass = 3;
    record.errorNumber = number;
    record.position = position;
    std::memcpy(record.message, message, sizeof record.message - 1);
    std::memcpy(record.detail, detail, sizeof record.detail - 1);
    errorTaken_ = true;
    return Success;
}

// Cancels what is pending and waits until the session is no longer working, yielding on each turn.
// The answer is true only if it then reports NoMoreData; a status of 0 beforehand gives false
// without a cancel.
bool TDALDataSource::CheckConnection() {
    if (DalGetStatus(session_) == 0) return false;
    DalCancel(session_, 0);
    int16_t status;
    while ((status = DalGetStatus(session_)) == DalStatus::Working) YieldWhileExecuting();
    return status == DalStatus::NoMoreData;
}

void TDALDataSource::CancelStatement() {
    // The cancel also discards a submitted count script, so the flag has to fall with it.
    countSubmitted_ = false;
    if (session_ != 0) DalCancel(session_, 0);
}

// Leaves the session alone when no count script is waiting, so other pending work is not
// cancelled.
void TDALDataSource::DropPendingCount() {
    if (countSubmitted_) CancelStatement();
}

// Submits the row limit that travels with the next statement, so it has to be called before that
// statement runs.
void TDALDataSource::SetFetchWindow(const CText& firstRow, const CText& maximumRows) {
    // A cancel here would throw away the count script submitted for the same statement.
    if (!countSubmitted_) DalCancel(session_, 0);
    const uint32_t first = ReadUnsigned(firstRow.GetText());
    const uint32_t maximum = ReadUnsigned(maximumRows.GetText());
    // The script carries the number, never the text it was read from.
    std::string rows = maximumRows.IsEmpty() ? std::string() : std::to_string(maximum);
    // The limit counts from the first row of the result: first row 11 with 10 rows needs rows up
    // to 20. The sum is made in 64 bits because two large 32-bit values would wrap.
    if (first > 1 && maximum > 0) rows = std::to_string(uint64_t{first} + maximum - 1);
    const std::string text = "$maxrows=" + (rows.empty() ? std::string("$NULL") : rows) + ";";
    DalSubmit(session_, text.c_str(), -1);
}

void TDALDataSource::AppendNullLiteral(CText& text) {
    text.Append("$NULL");
}

// The single quotes belong to the target pattern, as in the two methods below, so the literal
// comes out already quoted.
void TDALDataSource::MakeDateLiteral(CText& value, const CText& format) {
    MakeDateTimeLiteral(value, format, "'%m/%d/%Y'");
}

void TDALDataSource::MakeTimeLiteral(CText& value, const CText& format) {
    MakeDateTimeLiteral(value, format, "'%H:%M:%S'");
}

void TDALDataSource::MakeTimestampLiteral(CText& value, const CText& format) {
    MakeDateTimeLiteral(value, format, "'%m/%d/%Y %H:%M:%S'");
}

void TDALDataSource::GetTypeName(CText& name) {
    name = "DAL";
}

uint32_t TDALDataSource::GetKindCode() {
    return FourCC("dal ");
}

void TDALDataSource::GetDbmsName(CText& name) {
    LoadBuiltInString(kStringGroupDalProfile, DbmsNameText, name);
}

// Type numbers start at 1 and the table at 0; numbers outside 1 to 15 give UnknownTypeCode. The
// order of the table is the mapping, and types 10 and 11 share one code.
uint32_t TDALDataSource::MapDalType(int32_t dalType) {
    static const uint32_t codes[] = {FourCC("bool"), FourCC("shor"), FourCC("long"), FourCC("floa"),
                                     FourCC("dobl"), FourCC("date"), FourCC("time"), FourCC("tims"),
                                     FourCC("text"), FourCC("deci"), FourCC("deci"), FourCC("vcha"),
                                     FourCC("vbin"), FourCC("lcha"), FourCC("lbin")};
    return dalType >= 1 && dalType <= 15 ? codes[dalType - 1] : UnknownTypeCode;
}

// Adds the rows of type T or V to tables. The result is the number of rows fetched, which can
// exceed the number of records added.
int32_t TDALDataSource::ListTables(CTableCatalogArray& tables, const char*) {
    if (ExecuteStatement("describe tables; for each print ->name, ->type, ->owner;") != Success) {
        tables.ClearDynamicArray();
        return 0;
    }
    ResetStatement();
    FetchAll();
    const int32_t rows = GetRowCount();
    if (rows <= 0) return rows;
    bool lastRead = false;
    for (int32_t row = 1; row <= rows; ++row) {
        SetCurrentRow(static_cast<uint32_t>(row));
        CText name, type, owner;
        // Overwritten for each row, so after the loop it speaks for the last row alone: an
        // unreadable row in between is skipped, an unreadable last row empties the list.
        lastRead = GetColumnValue(1, name) == Success && GetColumnValue(2, type) == Success &&
                   GetColumnValue(3, owner) == Success;
        const std::string prefix = std::string(TextOf(owner)) + ".";
        std::string bare = TextOf(name);
        // A name that already carries its owner is stored without it: owner "sales" and name
        // "sales.orders" give "orders".
        if (!owner.IsEmpty() && bare.size() >= prefix.size() &&
            EqualNoCase(bare.substr(0, prefix.size()).c_str(), prefix.c_str()))
            bare.erase(0, prefix.size());
        if (!lastRead || !(type.Equal(CText("T")) || type.Equal(CText("V")))) continue;
        TTableCatalogRecord record;
        record.Clear();
        record.SetName(bare.c_str());
        record.SetType(TextOf(type));
        record.SetOwner(TextOf(owner));
        tables.Add(record);
    }
    if (!lastRead) {
        tables.ClearDynamicArray();
        return 0;
    }
    return rows;
}

// Reads the column description by position, from item 3 for the name to item 7 for the null flag,
// so it depends on the order in which printall delivers them. A table without an owner is named
// alone.
int32_t TDALDataSource::ListColumns(const TTableCatalogRecord& table, CColumnCatalogArray& columns) {
    std::string statement = "describe columns of ";
    if (table.owner[0] != '\0') statement += std::string(table.owner) + ".";
    statement += std::string(table.name) + "; printall;";
    if (ExecuteStatement(statement.c_str()) != Success) return 0;
    ResetStatement();
    FetchAll();
    const int32_t rows = GetRowCount();
    if (rows == -1) return -1;
    // Starts as true so that a description without rows returns 0 without clearing columns.
    bool lastRead = true;
    for (int32_t row = 1; row <= rows; ++row) {
        SetCurrentRow(static_cast<uint32_t>(row));
        TColumnCatalogRecord record;
        record.Initialise();
        record.SetTableName(table.name);
        CText name, type, length, precision, nullable;
        lastRead = GetColumnValue(3, name) == Success && GetColumnValue(4, type) == Success &&
                   GetColumnValue(5, length) == Success && GetColumnValue(6, precision) == Success &&
                   GetColumnValue(7, nullable) == Success;
        if (!lastRead) continue;
        record.SetColumnName(TextOf(name));
        record.typeCode = MapDalType(std::atoi(TextOf(type)));
        record.length = std::atoi(TextOf(length));
        record.precision = std::atoi(TextOf(precision));
        record.nullsAllowed = nullable.Equal(CText("Y")) ? 1 : 0;
        columns.Add(record);
    }
    if (!lastRead) {
        columns.ClearDynamicArray();
        return 0;
    }
    return rows;
}

int32_t TDALDataSource::DescribeResultColumns(CColumnCatalogArray& columns) {
    int16_t count = 0;
    for (char name[CatalogFieldSize];
         count < INT16_MAX &&
         DalGetItemName(session_, static_cast<int16_t>(count + 1), name, sizeof name) == 0;
         ++count) {
        TColumnCatalogRecord record;
        record.Initialise();
        record.SetColumnName(name);
        columns.Add(record);
    }
    return count;
}

// Runs a listing script and collects the first column of each row. Without a session the list is
// returned untouched; a failed script or an unreadable name empties it.
int32_t TDALDataSource::ListNames(int16_t script, CRecordArray<DalNameRecord>& names) {
    if (session_ == 0) return 0;
    names.RemoveAll();
    CText text;
    LoadBuiltInString(kStringGroupDalProfile, script, text);
    // Without an attached array the rows go into one of the list's own.
    std::unique_ptr<TScratchArray> scratch;
    if (GetAttachedArray() == nullptr) scratch = std::make_unique<TScratchArray>(*this);
    if (Execute(TextOf(text)) != Success) {
        names.RemoveAll();
        return 0;
    }
    ResetStatement();
    // currentRow_ is set before each fetch, since FetchRow takes no row argument. The loop ends on
    // the first status other than Success and keeps the names read so far.
    for (uint32_t row = 1; (currentRow_ = row, FetchRow()) == Success; ++row) {
        CText name;
        if (GetColumnValue(1, name) != Success) {
            names.RemoveAll();
            return 0;
        }
        DalNameRecord record{};
        SetName(record, TextOf(name));
        names.Add(record);
    }
    return static_cast<int32_t>(names.GetCount());
}

int32_t TDALDataSource::ListDbms(CDBMSListArray& names) {
    return ListNames(ListDbmsScript, names);
}

int32_t TDALDataSource::ListDatabases(CDBListArray& names) {
    return ListNames(ListDatabasesScript, names);
}
