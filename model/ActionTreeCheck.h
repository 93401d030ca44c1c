#pragma once

#include <cstdint>

class TQueryDocument;
class TQuerySpecificationServer;
class TRequestContext;

// Checks the structure of a document's tree once it is read: the root must hold a container and every
// action must accept its children. Each refusal is reported to the request when there is one (with the
// action's name); the result is 0, or -510 when anything was refused. The server argument is not used.
int16_t CheckActionTree(TQuerySpecificationServer* server, TQueryDocument* document,
                        TRequestContext* context);
