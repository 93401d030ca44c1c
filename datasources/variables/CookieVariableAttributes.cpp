/*
 * Creates, assigns and clones cookie attribute records by copying pointers to immutable values, so
 * a setter called later on one record leaves the others as they were.
 */
#include "datasources/variables/CookieVariableAttributes.h"

// Every pointer starts out non-null, because the getters dereference them without a test.
CookieVariableAttributes::CookieVariableAttributes()
    : expires_(NewText(nullptr)),
      path_(NewText(nullptr)),
      domain_(NewText(nullptr)),
      secure_(std::make_shared<const int32_t>(0)) {}

VariableAttributes& CookieVariableAttributes::AssignFrom(const VariableAttributes& other) {
    auto cookie = dynamic_cast<const CookieVariableAttributes*>(&other);
    if (cookie && cookie != this) {
        expires_ = cookie->expires_;
        path_ = cookie->path_;
        domain_ = cookie->domain_;
        secure_ = cookie->secure_;
    }
    return *this;
}

std::unique_ptr<VariableAttributes> CookieVariableAttributes::CreateNew() const {
    return std::make_unique<CookieVariableAttributes>();
}

std::unique_ptr<VariableAttributes> CookieVariableAttributes::Clone() const {
    return std::make_unique<CookieVariableAttributes>(*this);
}
