#pragma once
// A configuration folder for the client-library stand-ins: their configuration files and SQLite databases
// in a temporary folder that VESSA_CONFIG_DIR points at while the object lives. ctest points
// VESSA_OCI_LIBRARY and VESSA_DAL_LIBRARY at the build's copies of the stand-ins.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class StandInFolder {
  public:
    StandInFolder() {
        char pattern[] = "/tmp/vessa-standin-XXXXXX";
        folder_ = mkdtemp(pattern);
        const char* previous = std::getenv("VESSA_CONFIG_DIR");
        hadPrevious_ = previous != nullptr;
        if (hadPrevious_) previous_ = previous;
        setenv("VESSA_CONFIG_DIR", folder_.c_str(), 1);
        for (const char* database : {"shop.db", "stock.db"})
            WriteFile(database, "");  // empty SQLite databases
        WriteOci("");
        WriteDal("");
    }
    ~StandInFolder() {
        hadPrevious_ ? setenv("VESSA_CONFIG_DIR", previous_.c_str(), 1) : unsetenv("VESSA_CONFIG_DIR");
        std::filesystem::remove_all(folder_);
    }
    StandInFolder(const StandInFolder&) = delete;
    StandInFolder& operator=(const StandInFolder&) = delete;

    void WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << text;
    }
    // The Oracle service ORCL over shop.db owned by SHOP, the accounts Vessa/secret and scott/tiger.
    void WriteOci(const std::string& extra) const {
        WriteFile("OciServices.conf",
                  "# test service\nservice ORCL shop.db SHOP\naccount ORCL Vessa secret\n"
                  "account ORCL scott tiger\n" +
                      extra);
    }
    // The DAL hosts alpha (in the host file) and hidden (not in it), alpha's DBMS SQLSRV with the databases
    // shop and stock owned by dbo, and the login ann/pw on both hosts.
    void WriteDal(const std::string& extra) const {
        WriteFile("Hosts.Dal", "alpha:main host\nbeta:second host\n");
        WriteFile("DalServices.conf",
                  "host alpha\naccount alpha ann pw\ndbms alpha SQLSRV sa sapw\ndbms alpha OTHER o opw\n"
                  "database alpha SQLSRV shop shop.db dbo\ndatabase alpha SQLSRV stock stock.db dbo\n"
                  "host beta\naccount beta bob pw\ndbms beta ACCESS a apw\n"
                  "host hidden\naccount hidden ann pw\n" +
                      extra);
    }
    const std::string& Path() const { return folder_; }

  private:
    std::string folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};
