#pragma once
// The attributes of a cookie variable: expiry, path, domain and the secure flag. Copies share the four
// values and separate only the value one of them changes.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/VariableAttributes.h"

class CookieVariableAttributes : public VariableAttributes {
  public:
    CookieVariableAttributes();

    int32_t Kind() const override { return 1; }
    // Shares the other's four values when it is a cookie record; otherwise nothing changes.
    VariableAttributes& AssignFrom(const VariableAttributes& other) override;
    std::unique_ptr<VariableAttributes> CreateNew() const override;
    // A new record sharing this one's four values.
    std::unique_ptr<VariableAttributes> Clone() const override;

    const std::string& GetExpires() const { return *expires_; }
    const std::string& GetPath() const { return *path_; }
    const std::string& GetDomain() const { return *domain_; }
    bool IsSecure() const { return *secure_ != 0; }

    void SetExpires(const char* text) { expires_ = NewText(text); }
    void SetPath(const char* text) { path_ = NewText(text); }
    void SetDomain(const char* text) { domain_ = NewText(text); }
    void SetSecure(bool secure) { secure_ = std::make_shared<const int32_t>(secure ? 1 : 0); }

  private:
    static std::shared_ptr<const std::string> NewText(const char* text) {
        return std::make_shared<const std::string>(text ? text : "");
    }

    std::shared_ptr<const std::string> expires_;
    std::shared_ptr<const std::string> path_;
    std::shared_ptr<const std::string> domain_;
    std::shared_ptr<const int32_t> secure_;
};
