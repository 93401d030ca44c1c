#pragma once

#include <cstdint>

class CText;
class TDataFile;
class TQueryDocument;
class TRequestContext;

// The object through which a document is read with specifications (the editor makes one per read) and
// through which the server side opens an application file for a request.
class TQuerySpecificationServer {
  public:
    explicit TQuerySpecificationServer(int32_t value) : value_(value) {}
    virtual ~TQuerySpecificationServer();

    // Opens and reads the application file of path for a request, run-only files allowed. Null on failure,
    // reported to the request; a document whose tree failed the structure check comes back without a tree.
    TQueryDocument* OpenApplicationDocument(const CText& path, TRequestContext* context);

  private:
    int32_t value_;  // kept for the caller; nothing in the model reads it
};

// The file object of the application file of path: over the memory image the request supplies, when it
// supplies its files that way, else with the whole file read into memory. Null when there is none.
TDataFile* OpenApplicationFile(const CText& path, TRequestContext* context);
