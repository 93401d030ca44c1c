// Naming the session bus where the bus library could only fail to launch one.

#include "platform/DesktopBus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Sets or removes environment variables for one case and puts the old values back.
class ScopedVariable {
  public:
    // Keeps the pointer to the name, so the name must outlive the object. The old value is copied
    // before anything is set, because setenv may invalidate what getenv returned. A null value
    // removes the variable, while "" leaves it set but empty.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty old_ means the variable was not set before, so it is removed again, even if the
    // code under test has set it meanwhile.
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would put the old value back a second time, possibly over a later change.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DesktopBus, TheStandardPlaceIsNamedOnlyWhereNoBusIsNamedAndNoLauncherCanStartOne) {
    // The process id keeps runs at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("desktop-bus-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "with launcher");
    const std::string launcher = (folder / "with launcher" / "dbus-launch").string();
    std::ofstream(launcher) << "#!/bin/sh\n";
    // The temporary stream above has closed the file by now; the mode makes it an executable that
    // a search of PATH can find.
    chmod(launcher.c_str(), 0755);
    // The space in the name must come out as %20 in the address. This folder is not created, so
    // only its name matters.
    const std::string runtime = (folder / "run time").string();
    const std::string withLauncher = (folder / "with launcher").string();
    // Two entries: one does not exist, the other exists but holds dbus-launch only in a subfolder,
    // which must not count.
    const std::string withoutLauncher = (folder / "missing").string() + ":" + folder.string();
    const std::string missingInstalled = (folder / "missing" / "dbus-launch").string();
    struct Case {
        const char* named;
        const char* runtime;
        const char* path;
        const char* installed;
        std::optional<std::string> expected;
    };
    // The first case meets every condition and each later one changes a single input. A variable
    // set to "" counts as named and stays empty.
    const Case cases[] = {
        {nullptr, runtime.c_str(), withoutLauncher.c_str(), missingInstalled.c_str(),
         "unix:path=" + folder.string() + "/run%20time/bus"},
        {"unix:path=/run/user/1/bus", runtime.c_str(), withoutLauncher.c_str(), missingInstalled.c_str(),
         "unix:path=/run/user/1/bus"},
        {"", runtime.c_str(), withoutLauncher.c_str(), missingInstalled.c_str(), ""},
        {nullptr, nullptr, withoutLauncher.c_str(), missingInstalled.c_str(), std::nullopt},
        {nullptr, runtime.c_str(), withLauncher.c_str(), missingInstalled.c_str(), std::nullopt},
        {nullptr, runtime.c_str(), withoutLauncher.c_str(), launcher.c_str(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.installed);
        // Made afresh for each case, so an address named by the call is gone before the next one
        // starts.
        ScopedVariable named("DBUS_SESSION_BUS_ADDRESS", c.named);
        ScopedVariable runtimeFolder("XDG_RUNTIME_DIR", c.runtime);
        ScopedVariable path("PATH", c.path);
        NameSessionBusWhereNoneCanBeLaunched(c.installed);
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // The optional tells an unset variable from an empty one.
        EXPECT_EQ(address != nullptr ? std::optional<std::string>(address) : std::nullopt, c.expected);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
