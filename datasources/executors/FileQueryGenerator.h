#pragma once
// The File action's executor: reads a file into variables, writes, appends to or creates a file, or
// deletes one. Only the server's engine makes it, always with a request context.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datasources/generators/QueryGenerator.h"

class TFileQuerySpecification;

class TFileQueryGenerator : public TQueryGenerator {
  public:
    TFileQueryGenerator(TRequestContext* context, TFileQuerySpecification* specification,
                        TDataSource* dataSource);
    ~TFileQueryGenerator() override;

    // Checks the switches and the path, copies the arguments and, for a read, reads the file.
    void Prepare() override;
    // Writes, appends, creates or deletes.
    int16_t Execute() override;
    void GetStatementText(CText& text) override;

  private:
    bool IsSwitchedOff();
    CText GetSystemValue(const char* name);
    // The stored name with its meta tags expanded and its enclosing quotes removed; false (reported)
    // when expansion added a parent component or a NUL.
    bool ExpandFileName(std::string& name);
    // The absolute path of name, relative names against fileRoot; false (reported) outside fileRoot.
    bool ResolveFilePath(const std::string& name);
    void StoreFileNameVariable();
    void CopyArguments();
    bool CheckTarget();

    void ReadFile();
    void ReadFormat(const std::string& format);
    bool SkipTo(const std::string& text);
    std::string ReadUntil(const std::string& delimiter);
    bool ParseRange(const char* directive, int32_t& start, int32_t& length) const;
    std::string ReadRange(int32_t start, int32_t length);
    void AssignArgument(const std::string& argument, std::string value);
    int16_t AssignFileVariable(const std::string& name, std::string value, const std::string& scope,
                               bool array);

    int16_t Delete();
    std::FILE* OpenForWriting();
    int16_t WriteContent();
    void CloseFile();

    std::string fileName_;
    char mode_ = 0;
    std::string content_;
    std::string lastAssignment_;
    std::FILE* file_ = nullptr;
    int32_t fileLength_ = 0;
    std::vector<std::string> arguments_;
    TFileQuerySpecification* fileSpecification_;
    // Set when Prepare refused the action, so that Execute never touches the file.
    bool refused_ = false;
};
