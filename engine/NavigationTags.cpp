// @NEXT and @PREV (the buttons for the adjacent page of results), @PURGE, @TMPFILENAME and @NUMAFFECTED.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

// One body for both directions: forward picks the default caption and is passed on to the form.
template <bool forward>
bool NavigationTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                   TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    // The attributes pass on as written: the form is built from them, not expanded.
    CText format, name, search, post, image;
    // FORMAT is taken by name alone: position 0 is the tag's own name. The other words may also
    // come by their place, 1 to 4.
    tag.GetAttribute("FORMAT", 0, format);
    tag.GetAttribute("NAME", 1, name);
    tag.GetAttribute("SEARCH", 2, search);
    tag.GetAttribute("POST", 3, post);
    tag.GetAttribute("IMAGE", 4, image);
    // The %d goes on unfilled to MakeNavigationForm.
    if (format.IsEmpty()) format = forward ? "Next %d Matches" : "Previous %d Matches";
    if (name.IsEmpty()) name = "start";
    request.MakeNavigationForm(output, forward, format, name, search, post, image);
    return true;
}

// Writes no output, so a purged tag leaves nothing in the page.
bool PurgeTag(uint8_t rowPrepass, CText&, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
              TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText name, scope;
    ReadExpanded(tag, "NAME", 1, name, request);
    ReadExpanded(tag, "SCOPE", 2, scope, request);
    // A tag that gives neither a name nor a scope purges nothing; the empty pair is not passed on.
    if (!name.IsEmpty() || !scope.IsEmpty()) request.GetEngineServerState().PurgeVariables(&request, name, scope);
    return true;
}

// A path in the temporary folder that names no file yet; the file is not made.
std::string NewTemporaryPath() {
    // The counter is shared by all threads and so atomic; the generator is not safe to share, so
    // each thread seeds its own.
    static std::atomic<uint32_t> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the path would begin at the root folder.
    const std::string base = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    for (;;) {
        // Process, counter and random number together, for example /tmp/vsa4711-0-52817, keep
        // processes and threads from drawing the same name.
        const std::string path = base + "/vsa" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                                 "-" + std::to_string(random() % 1000000);
        struct stat status {};
        // lstat does not follow links, so a symbolic link whose target is gone still counts as a
        // taken name. An error other than ENOENT does not show that the name is free, and the next
        // one is tried.
        if (lstat(path.c_str(), &status) != 0 && errno == ENOENT) return path;
    }
}

// Each expansion draws a new name, so a page that needs the name twice has to store it.
bool TemporaryFileNameTag(uint8_t rowPrepass, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                          TEngineRequestContext&) {
    if (rowPrepass != 0) return false;
    const std::string path = NewTemporaryPath();
    output.Assign(path.data(), static_cast<uint32_t>(path.size()));
    return true;
}

bool NumAffectedTag(uint8_t rowPrepass, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                    TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    // The count is the one the request holds when the tag is expanded.
    output.AssignLong(request.GetAffectedRows());
    return true;
}

}  // namespace

void AddNavigationTagHandlers() {
    SetTagHandler("@NEXT", EngineHandler<NavigationTag<true>>);
    SetTagHandler("@PREV", EngineHandler<NavigationTag<false>>);
    SetTagHandler("@PURGE", EngineHandler<PurgeTag>);
    SetTagHandler("@TMPFILENAME", EngineHandler<TemporaryFileNameTag>);
    SetTagHandler("@NUMAFFECTED", EngineHandler<NumAffectedTag>);
}
