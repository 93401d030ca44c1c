#include "platform/FontConfiguration.h"

namespace {

bool NamesCacheFolder(FcConfig* config) {
    FcStrList* folders = FcConfigGetCacheDirs(config);
    if (folders == nullptr) return false;
    const bool named = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return named;
}

}  // namespace

FcConfig* LoadFontConfiguration() {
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
