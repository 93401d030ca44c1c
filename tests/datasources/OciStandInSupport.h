#pragma once
// A configuration folder for the Oracle client stand-in: a service over a SQLite database of a temporary
// folder, its accounts and test answers. VESSA_CONFIG_DIR points at it while the object lives; ctest points
// VESSA_OCI_LIBRARY at the build's copy of the stand-in.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class OciStandInFolder {
  public:
    OciStandInFolder() {
        char pattern[] = "/tmp/vessa-oci-XXXXXX";
        folder_ = mkdtemp(pattern);
        std::ofstream(folder_ + "/shop.db").close();  // an empty file is an empty SQLite database
        const char* previous = std::getenv("VESSA_CONFIG_DIR");
        hadPrevious_ = previous != nullptr;
        if (hadPrevious_) previous_ = previous;
        setenv("VESSA_CONFIG_DIR", folder_.c_str(), 1);
        Write("");
    }
    ~OciStandInFolder() {
        hadPrevious_ ? setenv("VESSA_CONFIG_DIR", previous_.c_str(), 1) : unsetenv("VESSA_CONFIG_DIR");
        std::filesystem::remove_all(folder_);
    }
    OciStandInFolder(const OciStandInFolder&) = delete;
    OciStandInFolder& operator=(const OciStandInFolder&) = delete;

    // The service ORCL over shop.db owned by SHOP, the accounts Vessa/secret and scott/tiger, and more lines.
    void Write(const std::string& extra) {
        std::ofstream(folder_ + "/OciServices.conf") << "# test service\nservice ORCL shop.db SHOP\naccount "
                                                        "ORCL Vessa secret\naccount ORCL scott tiger\n"
                                                     << extra;
    }
    const std::string& Path() const { return folder_; }

  private:
    std::string folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};
