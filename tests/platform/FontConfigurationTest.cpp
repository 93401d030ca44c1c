// The font configuration the program reads at start.

#include "platform/FontConfiguration.h"

#include "ProcessSwitches.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using ConfigHandle = std::unique_ptr<FcConfig, ConfigDeleter>;

// The font a configuration answers a request with, every property of it written out.
std::string Answer(FcConfig* config, const char* request) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return "no match";
    FcChar8* written = FcNameUnparse(match);
    std::string answer(reinterpret_cast<const char*>(written));
    FcStrFree(written);
    FcPatternDestroy(match);
    return answer;
}

// The configuration files the library lists for a configuration and whether each takes effect.
std::vector<std::pair<std::string, bool>> ListedFiles(FcConfig* config) {
    std::vector<std::pair<std::string, bool>> files;
    FcConfigFileInfoIter iterator;
    FcConfigFileInfoIterInit(config, &iterator);
    do {
        FcChar8* name = nullptr;
        FcChar8* description = nullptr;
        FcBool enabled = FcFalse;
        if (!FcConfigFileInfoIterGet(config, &iterator, &name, &description, &enabled)) break;
        files.emplace_back(reinterpret_cast<const char*>(name), enabled != FcFalse);
        FcStrFree(name);
        FcStrFree(description);
    } while (FcConfigFileInfoIterNext(config, &iterator));
    return files;
}

TEST(FontConfiguration, AnswersAsTheLibrarysOwnStartWithoutReadingItsSampleConfigurations) {
    const ConfigHandle own(LoadFontConfiguration());
    ASSERT_NE(own, nullptr);
    const ConfigHandle library(FcInitLoadConfigAndFonts());
    ASSERT_NE(library, nullptr);
    for (const char* request : {"sans-serif", "serif:bold", "monospace", "DejaVu Sans:bold:size=26",
                                "DejaVu Sans:size=11:italic", "A Family Nobody Has:size=9"})
        EXPECT_EQ(Answer(own.get(), request), Answer(library.get(), request)) << request;
    const auto files = ListedFiles(own.get());
    EXPECT_FALSE(files.empty());
    for (const auto& [name, enabled] : files)
        EXPECT_TRUE(enabled) << name << " was read without taking effect";
}

// The library's own start has fallbacks for these (a built-in configuration, a cache folder of its own
// choice): nothing of them is read here.
TEST(FontConfiguration, NothingForAConfigurationThatCannotBeReadOrNamesNoCacheFolder) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("font-configuration-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"missing.conf", nullptr},
        {"damaged.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts</fontconfig>\n"},
        {"no-cache.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts</dir></fontconfig>\n"},
    };
    for (const auto& [name, text] : cases) {
        const std::string path = (folder / name).string();
        if (text != nullptr) std::ofstream(path) << text;
        const ScopedEnvironmentVariable file("FONTCONFIG_FILE");
        setenv("FONTCONFIG_FILE", path.c_str(), 1);
        const ConfigHandle config(LoadFontConfiguration());
        EXPECT_EQ(config, nullptr) << name;
    }
    std::filesystem::remove_all(folder);
}

// The library's debugging output of its configuration is written only by its own start.
TEST(FontConfiguration, NothingWhenTheLibrarysDebuggingOutputIsAsked) {
    const ScopedEnvironmentVariable debugging("FC_DEBUG");
    setenv("FC_DEBUG", "1024", 1);
    const ConfigHandle config(LoadFontConfiguration());
    EXPECT_EQ(config, nullptr);
}

}  // namespace
