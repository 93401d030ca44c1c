/*
 * Runs a Java class or bean on a server over a socket and presents the reply as rows. Run parks
 * the request in pending_, and ExecuteStatement hands it to Request, which connects, sends the
 * class name and arguments, and reads the row and column counts. The values stay on the socket
 * until FetchRow and GetColumnData take them one after another, so the connection outlives Request
 * and the reading order matters. Failures are kept in errorCode_ and errorText_ until
 * NextErrorRecord turns them into a record.
 */
#include "datasources/java/JavaDataSource.h"

#include <cstring>

#include "datasources/executors/ExecutorText.h"
#include "datasources/java/JavaQueryGenerator.h"
#include "model/FourCC.h"
#include "model/runtime/RequestContext.h"

namespace {

constexpr int32_t kMagicNumber = 258;
constexpr uint8_t kRequestStep = 2;
constexpr uint8_t kBeanRequest = 10;
constexpr uint8_t kClassRequest = 11;
constexpr uint8_t kAcknowledged = 100;
constexpr int32_t kAddressFamilyIPv4 = 2;

namespace code {
// Values for errorCode_, which NextErrorRecord maps to messages. They are all non-zero because 0
// means that no error is waiting.
inline constexpr int32_t kCannotConnect = -1;
inline constexpr int32_t kSendFailed = -2;
inline constexpr int32_t kReceiveFailed = -3;
inline constexpr int32_t kServerError = -4;
inline constexpr int32_t kWrongMagic = -5;
}  // namespace code

constexpr int16_t kGeneral = DataSourceStatus::General;

}  // namespace

TJavaDataSource::TJavaDataSource(TRequestContext* context, const char* name, const char* database)
    : TDataSource(context, name, database) {
    // The data source is never connected through the base, so the column buffer is sized here.
    SetItemBufferSize(Socket::kBufferSize);
}

TJavaDataSource::~TJavaDataSource() {
    CloseConnection();
}

uint32_t TJavaDataSource::GetKindCode() {
    return FourCC("java");
}

// The request is only borrowed for the duration of Execute. Clearing pending_ afterwards leaves no
// pointer to the caller's object, and makes a later ExecuteStatement without a request fail.
int16_t TJavaDataSource::Run(const TJavaQueryGenerator& request) {
    pending_ = &request;
    const int16_t status = Execute("");
    pending_ = nullptr;
    return status;
}

int16_t TJavaDataSource::ExecuteStatement(const char*) {
    if (pending_ == nullptr) return kGeneral;
    return Request(*pending_);
}

void TJavaDataSource::CloseConnection() {
    if (connected_) Close();
    connected_ = false;
}

// Closes the connection because a broken exchange leaves the stream at an unknown position. The
// constant result lets callers record the failure and return in one statement.
int16_t TJavaDataSource::Fail(int32_t failure, const char* text) {
    errorCode_ = failure;
    errorText_ = text;
    CloseConnection();
    return kGeneral;
}

// Checked before connecting, so an oversized request never reaches the server half sent. The
// argument count travels in a single byte, hence the limit of 255. Null arguments pass, since
// Request sends them as empty strings.
bool TJavaDataSource::IsSendable(const TJavaQueryGenerator& request) {
    const JArgumentArray& arguments = request.GetArguments();
    if (arguments.GetCount() > kMaximumArguments) {
        Fail(code::kSendFailed, "Too many arguments for the Java server (at most 255).");
        return false;
    }
    bool fits = request.GetClassName().GetCharacterCount() <= kMaximumStringLength;
    for (uint32_t i = 0; i < arguments.GetCount(); ++i)
        fits = fits && (arguments.GetAt(i) == nullptr ||
                        arguments.GetAt(i)->GetCharacterCount() <= kMaximumStringLength);
    if (!fits) Fail(code::kSendFailed, "A text for the Java server is longer than 65535 bytes.");
    return fits;
}

// The order of sends is the protocol: number and class flag, number, step, kind, class name,
// argument count, arguments. Only then is the acknowledgement read, followed by the two counts.
// Any connection left from an earlier request is closed first, so its unread values cannot mix
// with this reply.
int16_t TJavaDataSource::Request(const TJavaQueryGenerator& request) {
    if (!IsSendable(request)) return kGeneral;
    CloseConnection();
    char address[kHostAddressTextSize];
    const CText& host = request.GetHost();
    const CText& port = request.GetPort();
    if (ResolveHostAddresses(host.GetText() != nullptr ? host.GetText() : "", address, false) == nullptr ||
        Open(kAddressFamilyIPv4, address, port.GetText() != nullptr ? port.GetText() : "") != 0) {
        errorCode_ = code::kCannotConnect;
        return kGeneral;
    }
    connected_ = true;
    // The row and column positions restart with each connection, because FetchRow and
    // GetColumnData compare them with the new counts.
    rowCount_ = columnCount_ = rowsRead_ = columnIndex_ = 0;
    const bool hasClass = !request.GetClassName().IsEmpty();
    if (!SendInt32(kMagicNumber) || !SendByte(hasClass ? 1 : 0))
        return Fail(code::kSendFailed, "Unable to send message number.");
    if (!hasClass) return kGeneral;
    if (!SendInt32(kMagicNumber) || !SendByte(kRequestStep) ||
        !SendByte(request.IsBean() ? kBeanRequest : kClassRequest) || !SendString(request.GetClassName()))
        return Fail(code::kSendFailed, "Unable to send Java action request.");
    const JArgumentArray& arguments = request.GetArguments();
    if (!SendByte(static_cast<uint8_t>(arguments.GetCount())))
        return Fail(code::kSendFailed, "Unable to send argument number.");
    for (uint32_t i = 0; i < arguments.GetCount(); ++i) {
        if (!SendString(arguments.GetAt(i) != nullptr ? *arguments.GetAt(i) : CText()))
            return Fail(code::kSendFailed, "Unable to send argument.");
    }
    if (ReceiveAcknowledgement() != 0) return kGeneral;
    if (!ReceiveInt32(rowCount_)) return Fail(code::kReceiveFailed, "Unable to receive number of rows.");
    if (!ReceiveInt32(columnCount_)) return Fail(code::kReceiveFailed, "Unable to receive number of column.");
    return 0;
}

// A reply starts with the magic number and one answer byte. Any answer other than kAcknowledged is
// followed by a length and an error text, which is stored for NextErrorRecord.
int16_t TJavaDataSource::ReceiveAcknowledgement() {
    if (!connected_) return kGeneral;
    int32_t magic = 0;
    if (!ReceiveInt32(magic)) return Fail(code::kReceiveFailed, "Unable to receive magic number.");
    if (magic != kMagicNumber) return Fail(code::kWrongMagic, "");
    uint8_t answer = 0;
    if (ReceiveAll(&answer, 1) != 0) return Fail(code::kReceiveFailed, "Unable to receive ACK/NACK.");
    if (answer == kAcknowledged) return 0;
    int32_t length = 0;
    if (!ReceiveInt32(length))
        return Fail(code::kReceiveFailed, "Unable to receive length of error message.");
    std::string message;
    // Text beyond kMaximumServerMessage is read from the socket but dropped.
    if (!ReceiveString(length, kMaximumServerMessage, message))
        return Fail(code::kReceiveFailed, "Unable to receive error message.");
    errorCode_ = code::kServerError;
    errorText_ = message;
    return kGeneral;
}

// Counts rows against the number announced by the server and closes the connection once they are
// used up. A count of zero or less gives NoData on the first call.
int16_t TJavaDataSource::FetchRow() {
    if (rowsRead_ >= rowCount_) {
        CloseConnection();
        return DataSourceStatus::NoData;
    }
    columnIndex_ = 0;
    ++rowsRead_;
    return TDataSource::FetchRow();
}

// Takes the next value from the stream; there is no way to skip or reread one. length includes the
// closing NUL: with a size of 4, the value abcdef is stored as abc and length becomes 4, though
// all six bytes are read.
int16_t TJavaDataSource::GetColumnData(char* buffer, uint32_t size, int32_t& length) {
    if (buffer == nullptr || size == 0 || !connected_) return kGeneral;
    if (columnIndex_ > columnCount_) return DataSourceStatus::NoData;
    int32_t valueLength = 0;
    if (!ReceiveInt32(valueLength))
        return Fail(code::kReceiveFailed, "Unable to receive length of column data.");
    std::string value;
    // A value longer than the buffer is cut, but read to its end so that the next value starts in step.
    if (!ReceiveString(valueLength, size - 1, value))
        return Fail(code::kReceiveFailed, "Unable to receive column value.");
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    length = static_cast<int32_t>(value.size() + 1);
    ++columnIndex_;
    return 0;
}

// Delivers a stored error once: errorCode_ is reset at the end, so the next call returns kGeneral.
// The detail comes from errorText_ only for the codes whose failures set it, so no text from an
// earlier error shows up with a failed connection.
int16_t TJavaDataSource::NextErrorRecord(TErrorRecord& record) {
    if (errorCode_ == 0) return kGeneral;
    record = TErrorRecord();
    const char* message = "Unidentified return code from Java server.";
    std::string detail;
    record.errorClass = 1;
    switch (errorCode_) {
        case code::kCannotConnect:
            message = "Could not connect to Java server.";
            break;
        case code::kSendFailed:
        case code::kReceiveFailed:
            message = "Error communicating with Java server.";
            detail = errorText_;
            break;
        case code::kServerError:
            message = "A Java server error has occurred.";
            detail = errorText_;
            break;
        case code::kWrongMagic:
            message = "Error communicating with Java server.";
            detail = "Invalid magic number.";
            break;
        default:
            record.errorClass = 0;
            record.errorNumber = errorCode_;
    }
    CopyErrorText(record.message, message);
    CopyErrorText(record.detail, detail.c_str());
    errorCode_ = 0;
    return 0;
}

// Sends the lowest byte first whatever the host's byte order; 258 goes out as the bytes 2, 1, 0,
// 0. ReceiveInt32 expects the same order.
bool TJavaDataSource::SendInt32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    return SendAll(bytes, 4) == 0;
}

bool TJavaDataSource::SendByte(uint8_t value) {
    return SendAll(&value, 1) == 0;
}

// Writes the byte length, then the bytes without a closing NUL. An empty text is just the length
// 0, and its pointer is not touched.
bool TJavaDataSource::SendString(const CText& text) {
    const auto length = static_cast<int32_t>(text.GetCharacterCount());
    return SendInt32(length) && (length == 0 || SendAll(text.GetText(), length) == 0);
}

bool TJavaDataSource::ReceiveInt32(int32_t& value) {
    uint8_t bytes[4];
    if (ReceiveAll(bytes, 4) != 0) return false;
    // Each byte is widened to unsigned before shifting; as a plain int, a high byte of 128 or more
    // would be shifted into the sign bit.
    value =
        static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

// Reads exactly length bytes but keeps at most limit of them, so memory use does not follow the
// announced length. With length 10000 and limit 5000 it reads 4096, 4096 and 1808 bytes, and keeps
// 4096, 904 and none. A negative length fails before anything is read.
bool TJavaDataSource::ReceiveString(int32_t length, uint32_t limit, std::string& value) {
    value.clear();
    if (length < 0) return false;
    char chunk[4096];
    for (auto remaining = static_cast<uint32_t>(length); remaining > 0;) {
        const uint32_t part = remaining < sizeof chunk ? remaining : static_cast<uint32_t>(sizeof chunk);
        if (ReceiveAll(chunk, static_cast<int32_t>(part)) != 0) return false;
        if (value.size() < limit) value.append(chunk, std::min<size_t>(part, limit - value.size()));
        remaining -= part;
    }
    return true;
}
