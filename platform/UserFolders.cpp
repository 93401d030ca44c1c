/*
 * Builds the settings path from the environment and asks the system's user database for the login
 * name first.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <vector>

QString UserProfileFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vessa3");
}

QString UserLoginName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // found stays null when the account has no entry, even though the call returns 0.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QFile::decodeName(found->pw_name);
    return qEnvironmentVariable("USER");
}
