#include "platform/FontConfiguration.h"

#include <cstdlib>

namespace {

// The library reads its debugging switch only in its own start, before it parses the configuration: a
// user who sets it for the program gets the library's output as from any other program.
bool LibraryDebuggingAsked() {
    const char* flags = std::getenv("FC_DEBUG");
    return flags != nullptr && *flags != '\0';
}

bool NamesCacheFolder(FcConfig* config) {
    FcStrList* folders = FcConfigGetCacheDirs(config);
    if (folders == nullptr) return false;
    const bool named = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return named;
}

}  // namespace

FcConfig* LoadFontConfiguration() {
    if (LibraryDebuggingAsked()) return nullptr;
    FcConfig* config = FcConfigCreate();
    if (config == nullptr) return nullptr;
    if (FcConfigParseAndLoad(config, nullptr, FcTrue) && NamesCacheFolder(config) &&
        FcConfigBuildFonts(config))
        return config;
    FcConfigDestroy(config);
    return nullptr;
}

void ReadFontConfiguration() {
    FcConfig* config = LoadFontConfiguration();
    if (config == nullptr) {
        FcInit();
        return;
    }
    // The library keeps its own reference to its current configuration.
    FcConfigSetCurrent(config);
    FcConfigDestroy(config);
}
