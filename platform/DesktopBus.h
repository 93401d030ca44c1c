#pragma once
// Where the program finds the desktop's session bus.

// Where the bus library looks for its launcher before the folders of PATH.
inline constexpr char kInstalledBusLauncher[] = "/usr/bin/dbus-launch";

// Without a named session bus the bus library launches one through dbus-launch, forking the whole program
// while its window is built. Where there is no launcher, that launch can only fail: the bus is then named
// at its standard place (the runtime folder's "bus"), the one place the library would have found it. A
// named bus, or no runtime folder, leaves everything as it is. Call before any thread starts: it may set
// DBUS_SESSION_BUS_ADDRESS.
void NameSessionBusWhereNoneCanBeLaunched(const char* installedLauncher = kInstalledBusLauncher);
