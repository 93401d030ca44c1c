#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Text.h"

class TQueryDocument;
class TQuerySpecificationServer;
class TRequestContext;

// One refusal of the structure check: its code and the name of the action (empty when there is none).
struct TreeRefusal {
    int16_t code;
    CText action;
};

// Checks the structure of a document's tree once it is read: the root must hold a container and every
// action must accept its children. Each refusal is reported to the request when there is one (with the
// action's name) and added to refusals when they are asked for; the result is 0, or -510 when anything was
// refused. The server argument is not used.
int16_t CheckActionTree(TQuerySpecificationServer* server, TQueryDocument* document, TRequestContext* context,
                        std::vector<TreeRefusal>* refusals = nullptr);
