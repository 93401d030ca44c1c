/*
 * Decides whether to set the session bus address in the environment. It acts only when no address
 * is set, a runtime folder is named, and no launcher can be run from the installed place or a PATH
 * folder; it then builds a unix socket address from the runtime folder.
 */
#include "platform/DesktopBus.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr char kBusAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char kLauncherName[] = "dbus-launch";

bool LauncherOnPath() {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const size_t end = folders.find(':');
        const std::string_view folder = folders.substr(0, end);
        // An empty PATH entry stands for the current folder, so "/usr/bin::/bin" also tries
        // "./dbus-launch" between the two.
        const std::string launcher =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + kLauncherName;
        if (access(launcher.c_str(), X_OK) == 0) return true;
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    }
    return false;
}

// A bus address value: bytes other than letters, digits and "-_/.\*" are written as %XX.
std::string EscapedAddressValue(std::string_view value) {
    std::string escaped;
    for (const char byte : value) {
        // Without the unsigned value, a byte such as 0xE9 could be sign-extended and print as more
        // than two hex digits; hex has room for the percent sign, two digits and the terminator.
        const auto c = static_cast<unsigned char>(byte);
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           std::string_view("-_/.\\*").find(byte) != std::string_view::npos;
        if (plain) {
            escaped += byte;
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02x", c);
        escaped += hex;
    }
    return escaped;
}

}  // namespace

void NameSessionBusWhereNoneCanBeLaunched(const char* installedLauncher) {
    if (std::getenv(kBusAddressVariable) != nullptr) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return;
    if (access(installedLauncher, X_OK) == 0 || LauncherOnPath()) return;
    // Only the value is escaped, not the "unix:path=" prefix: "/run/user/a b" gives
    // "unix:path=/run/user/a%20b/bus".
    const std::string address = "unix:path=" + EscapedAddressValue(std::string(runtime) + "/bus");
    setenv(kBusAddressVariable, address.c_str(), 1);
}
