#pragma once

#include <memory>

#include "foundation/TextArray.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"

// Numbered properties of the Java action, addressed as (id, row) by find and replace.
namespace java_property {
inline constexpr int32_t kHost = 120;
inline constexpr int32_t kPort = 121;
inline constexpr int32_t kClassName = 122;
inline constexpr int32_t kArgument = 123;  // of argument n, counted from 1
}  // namespace java_property

// What the Java server is asked to run.
inline constexpr uint32_t kJavaBeanKind = FourCC("bean");
inline constexpr uint32_t kJavaClassKind = FourCC("jcls");

// The Java External action: asks a Java server to run a Java class or JavaBean with a list of arguments.
class TJavaQuerySpecification : public TQuerySpecification {
  public:
    TJavaQuerySpecification();
    ~TJavaQuerySpecification() override;

    void GetClassName(CText& name) const { name = className_; }
    void SetClassName(const CText& name) { className_ = name; }
    // 'bean' or 'jcls'; a new action runs a Java class.
    uint32_t GetKind() const { return kind_; }
    void SetKind(uint32_t kind) { kind_ = kind; }
    void GetHost(CText& host) const { host = host_; }
    void SetHost(const CText& host) { host_ = host; }
    // The port as decimal text.
    void GetPort(CText& port) const { port = port_; }
    void SetPort(const CText& port) { port_ = port; }
    // Replaces the caller's texts with copies of the arguments.
    void GetArguments(CTextArray& arguments) const;
    // Replaces the arguments with copies of the caller's texts.
    void SetArguments(const CTextArray& arguments);

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    std::unique_ptr<IDataSource> CreateDataSource(TRequestContext* context) override;
    // True for any Java data source.
    bool MatchesDataSource(IDataSource* dataSource, TRequestContext* context) override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;

  private:
    CText* TextProperty(int32_t id, int32_t row);

    CText className_;
    uint32_t kind_ = kJavaClassKind;
    CText host_;
    CText port_;
    CTextArray arguments_;
};
