/*
 * Moves documents between files, byte vectors and memory for the model tests. Fixtures are loaded
 * as Bytes, which a test can patch in place and hand to ReadDocument, which wraps them in a
 * memory-mode TDataFile. WrittenBytes goes the other way, saving through a real file in a
 * temporary folder and reading it back, so the two together allow round trips. A gmock request
 * context is there for reads and other calls that take one.
 */
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "foundation/Text.h"
#include "model/DataFile.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/SpecificationServer.h"
#include "model/runtime/ErrorRecord.h"
#include "model/runtime/RequestContext.h"

using Bytes = std::vector<uint8_t>;

inline void PutBigEndian(Bytes& bytes, size_t offset, uint32_t value) {
    // Overwrites four bytes and never grows the vector, so offset + 4 must not exceed its size.
    WriteBigEndian32(bytes.data() + offset, value);
}

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector and no error, which is what Fixture
    // checks for.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes Fixture(const char* name) {
    const Bytes bytes = ReadFileBytes(std::filesystem::path(VESSA_FIXTURES_DIR) / "appfile" / name);
    // The ASSERT macros return without a value and cannot be used here, so a missing fixture is
    // recorded as a failure and the test goes on with empty bytes.
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
    return bytes;
}

inline void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    // Opening for output truncates, so a file already there is replaced.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A memory-mode file object over a copy of bytes.
inline TDataFile* MemoryFile(const Bytes& bytes) {
    // The extra byte keeps the request above zero for empty input, where malloc(0) may return
    // null.
    auto* image = static_cast<uint8_t*>(malloc(bytes.size() + 1));
    // An empty vector may give a null data pointer, which memcpy must not receive even for a
    // length of zero.
    if (!bytes.empty()) memcpy(image, bytes.data(), bytes.size());
    return new TDataFile(image, static_cast<int32_t>(bytes.size()));
}

// Reads bytes into document with a specification server, as the editor does unless told otherwise.
inline int16_t ReadDocument(TQueryDocument& document, const Bytes& bytes, bool allowRunOnly = false,
                            TRequestContext* context = nullptr) {
    // The server and the file are gone when this function returns, so a document used afterwards
    // must not depend on either.
    TQuerySpecificationServer server(0);
    std::unique_ptr<TDataFile> file(MemoryFile(bytes));
    const int16_t status = document.ReadApplicationFile(file.get(), &server, context, allowRunOnly);
    file->Close();
    return status;
}

// A private folder for files a test writes, removed with the object.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a literal.
        char pattern[] = "/tmp/vessa-model-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    // Keep a single owner: the destructor of a copy would remove the folder under the original.
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Writes document through a file and gives back the bytes.
inline Bytes WrittenBytes(TQueryDocument& document, bool runOnly = false) {
    TemporaryFolder folder;
    const std::string path = folder / "written.vaf";
    EXPECT_EQ(document.SaveApplicationFile(CText(path.c_str()), runOnly), 0);
    // The result is built before folder is destroyed, so the file still exists while it is read.
    return ReadFileBytes(path);
}

// Defined inline: the data sources' tests derive their request contexts from it without the model's
// test doubles.
class MockRequestContext : public TRequestContext {
  public:
    // Without an expectation or default action, these mocks return false, 0 or null and leave
    // reference arguments as they were.
    MOCK_METHOD(void, ExpandMetaTags, (CText&, int32_t, uint8_t, uint8_t, int32_t, uint8_t), (override));
    MOCK_METHOD(void, ReportError, (int32_t, const char*), (override));
    MOCK_METHOD(void, AddError, (const TErrorRecord&), (override));
    MOCK_METHOD(void, ClearErrors, (), (override));
    MOCK_METHOD(void, WriteLog, (const char*), (override));
    MOCK_METHOD(int32_t, GetLogLevel, (), (override));
    MOCK_METHOD(void, GetDecimalChar, (CText&), (override));
    MOCK_METHOD(void, GetCurrencyChar, (CText&), (override));
    MOCK_METHOD(void, GetThousandsChar, (CText&), (override));
    MOCK_METHOD(void, GetDBDecimalChar, (CText&), (override));
    MOCK_METHOD(void, GetDateFormat, (CText&), (override));
    MOCK_METHOD(void, GetTimeFormat, (CText&), (override));
    MOCK_METHOD(void, GetTimestampFormat, (CText&), (override));
    MOCK_METHOD(bool, HasFileReader, (), (override));
    // An action that returns true has to set the data pointer and the length itself.
    MOCK_METHOD(bool, ReadFileData, (const CText&, uint8_t*&, int32_t&), (override));
    MOCK_METHOD(void, OnActionRead, (int32_t), (override));
    MOCK_METHOD(void, RunScript, (CText&, const CText&, bool), (override));
    MOCK_METHOD(TServerState*, GetServerState, (), (override));
    MOCK_METHOD(TQuerySpecification*, GetCurrentSpecification, (), (override));
    MOCK_METHOD(void, SetCurrentSql, (const CText&), (override));
    MOCK_METHOD(void, SetStartRow, (const CText&), (override));
    MOCK_METHOD(bool, HasSearchColumnResolver, (), (override));
    MOCK_METHOD(IDataSource*, GetTransaction, (), (override));
    MOCK_METHOD(void, SetTransactionOpen, (bool), (override));
    MOCK_METHOD(void, SetAffectedRows, (int32_t), (override));
    MOCK_METHOD(void, BeforeExecution, (), (override));
    MOCK_METHOD(void, AfterExecution, (), (override));
    MOCK_METHOD(void, Yield, (int32_t), (override));
    MOCK_METHOD(void, Pause, (int32_t), (override));
    MOCK_METHOD(void, BeforeWait, (), (override));
    MOCK_METHOD(void, AfterWait, (), (override));
    MOCK_METHOD(void, BeginLongTransfer, (), (override));
    MOCK_METHOD(void, EndLongTransfer, (), (override));
};
