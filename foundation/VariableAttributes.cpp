/*
 * Allocates base records on the heap; Clone calls new itself because std::make_unique cannot reach
 * the protected copy constructor.
 */
#include "foundation/VariableAttributes.h"

std::unique_ptr<VariableAttributes> VariableAttributes::CreateNew() const {
    return std::make_unique<VariableAttributes>();
}

std::unique_ptr<VariableAttributes> VariableAttributes::Clone() const {
    return std::unique_ptr<VariableAttributes>(new VariableAttributes(*this));
}
