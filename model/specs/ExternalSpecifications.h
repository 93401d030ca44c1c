#pragma once

#include <vector>

#include "model/FourCC.h"
#include "model/QuerySpecification.h"

// Numbered properties of the External action, addressed as (id, row) by find and replace.
namespace external_property {
inline constexpr int32_t kTarget = 114;
inline constexpr int32_t kEventClass = 115;
inline constexpr int32_t kEventId = 116;
inline constexpr int32_t kKeyword = 117;  // of parameter n
inline constexpr int32_t kValue = 118;    // of parameter n
}  // namespace external_property

// Platform codes of the External action.
inline constexpr uint32_t kDllPlatform = FourCC("exev");
inline constexpr uint32_t kAppleEventPlatform = FourCC("aevt");
inline constexpr uint32_t kCommandLinePlatform = FourCC("aevx");
inline constexpr uint32_t kPlatformOfOlderFiles = FourCC("mac ");

struct ExternalParameter {
    CText keyword;  // keyword, or name
    CText value;
};

// The ordered parameters of an External action; the array owns their texts.
class CExternalParameterArray {
  public:
    uint32_t GetCount() const { return static_cast<uint32_t>(pairs_.size()); }
    ExternalParameter* GetAt(uint32_t index) { return index < pairs_.size() ? &pairs_[index] : nullptr; }
    const ExternalParameter* GetAt(uint32_t index) const {
        return index < pairs_.size() ? &pairs_[index] : nullptr;
    }
    void Add(const CText& keyword, const CText& value) { pairs_.push_back({keyword, value}); }
    // Frees every pair, from the last to the first.
    void Clear();

  private:
    std::vector<ExternalParameter> pairs_;
};

// What every External action holds: a target (DLL, target application or command), an event class and
// code of four raw bytes each, the parameters and the platform. The parameters are written three times,
// in three record layouts; a reader takes the fullest copy that has any.
class TExternalQuerySpecification : public TQuerySpecification {
  public:
    TExternalQuerySpecification();

    // The codes as 32-bit values whose bytes, most significant first, are the four raw bytes.
    uint32_t GetEventClass() const { return eventClass_; }
    void SetEventClass(uint32_t code) { eventClass_ = code; }
    uint32_t GetEventId() const { return eventId_; }
    void SetEventId(uint32_t code) { eventId_ = code; }
    void GetTarget(CText& target) const { target = target_; }
    void SetTarget(const CText& target) { target_ = target; }
    uint32_t GetKind() const { return platform_; }
    void SetKind(uint32_t platform) { platform_ = platform; }
    void GetParameters(CExternalParameterArray& parameters) const { parameters = parameters_; }
    void SetParameters(const CExternalParameterArray& parameters) { parameters_ = parameters; }
    void ClearParameters() { parameters_.Clear(); }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    // No data source serves an External action.
    bool MatchesDataSource(IDataSource* dataSource, TRequestContext* context) override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;

    // One of the three parameter items, 'exev', 'aevx' or 'aevt'. The item that holds the pairs most fully
    // wins ('exev' before 'aevx' before 'aevt'), whatever order the file stores them in: the writer keeps
    // the stored order, so the first item need not be the fullest. Items without pairs give the target and
    // codes only while no pairs are held.
    virtual int16_t ReadParameterItem(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length);
    virtual int16_t WriteParameterItem(TDiskFile& file, uint32_t tag, uint32_t& position,
                                       CSectionMap& map) const;

  protected:
    TExternalQuerySpecification(uint32_t typeCode, size_t objectSize);

  private:
    uint32_t* CodeProperty(int32_t id);
    CText* ParameterText(int32_t id, int32_t row);

    uint32_t eventClass_;
    uint32_t eventId_;
    CText target_;
    uint32_t platform_ = kPlatformOfOlderFiles;
    CExternalParameterArray parameters_;
    int parametersRank_ = 0;  // of the parameter item the pairs were read from
};

// The External action of the command-line and Apple-event platforms; the factory makes it for 'aevt'.
class TUnixQuerySpecification : public TExternalQuerySpecification {
  public:
    TUnixQuerySpecification();

    // Keeps the class in the copy.
    TQuerySpecification* Clone(TQuerySpecification* target) const override;
};
