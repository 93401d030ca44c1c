#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// Base of the per-variable attribute records of the run-time variable store; the base record holds nothing
// and every operation on it has no effect.
class VariableAttributes {
  public:
    VariableAttributes() = default;
    virtual int32_t Kind() const { return 0; }
    virtual ~VariableAttributes() = default;
    virtual VariableAttributes& AssignFrom(const VariableAttributes& /*other*/) { return *this; }
    // A new empty record of the same class.
    virtual std::unique_ptr<VariableAttributes> CreateNew() const;
    virtual std::unique_ptr<VariableAttributes> Clone() const;
    virtual void WriteTo(std::FILE* /*file*/) const {}
    // 1 on success.
    virtual int32_t ReadFrom(std::FILE* /*file*/) { return 1; }

  protected:
    VariableAttributes(const VariableAttributes&) = default;
    VariableAttributes& operator=(const VariableAttributes&) = default;
};
