/*
 * Checks the log's output character by character, by pointing its descriptor at a pipe and reading
 * back what arrived. The descriptor, switch, identifier and hook are shared by the whole process,
 * so the fixture saves the first three before each test and puts them back afterwards, and it
 * clears the hook. One test removes the hook while four threads are logging. The switch's starting
 * value is read in child processes, because this process may already have used the log.
 */
#include "ThreadWaits.h"
#include "foundation/Log.h"
#include "tests/ProcessSwitches.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sends the log to a pipe for the test's lifetime and restores every piece of log state afterwards.
class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without O_NONBLOCK the read in Written would wait forever on an empty pipe. With it the
        // read fails, the loop ends, and a log that wrote nothing gives an empty string.
        ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
        previousDescriptor = SetLogDescriptor(fds[1]);
        previousSwitch = GetLogSwitch();
        previousIdentifier = GetLogIdentifier();
    }
    void TearDown() override {
        // The hook goes first: its user value is a local of the test body, which has already ended
        // when TearDown runs.
        SetLogHook(nullptr, nullptr);
        SetLogDescriptor(previousDescriptor);
        SetLogSwitch(previousSwitch);
        SetLogIdentifier(previousIdentifier);
        // The pipe is closed only after the log points elsewhere, so that no later entry goes to a
        // closed or reused descriptor.
        close(fds[0]);
        close(fds[1]);
    }
    // Everything written since the last call (the pipe is far from full in these tests).
    std::string Written() {
        std::string text;
        char chunk[4096];
        ssize_t count;
        while ((count = read(fds[0], chunk, sizeof chunk)) > 0) text.append(chunk, count);
        return text;
    }

    int fds[2] = {-1, -1};
    int previousDescriptor = 2;
    bool previousSwitch = false;
    uint32_t previousIdentifier = 0;
};

// True when the text has the pattern's length and characters, '#' standing for any digit.
bool MatchesPattern(const std::string& text, const std::string& pattern) {
    // Equal lengths are settled first, which keeps pattern[i] in range for the loop below.
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '#' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// The identifier is right-aligned in five characters, so 42 follows three spaces.
const std::string PrefixPattern = "[   42] ####-##-## ##:##:## ";

struct HookCalls {
    std::vector<std::string> tags;
    std::vector<std::string> messages;
};

// Copies both texts into strings, so the later checks do not depend on how long the log keeps its
// buffers.
void RecordHook(const char* tag, const char* message, void* userValue) {
    auto* calls = static_cast<HookCalls*>(userValue);
    calls->tags.emplace_back(tag);
    calls->messages.emplace_back(message);
}

TEST_F(LogTest, PrefixCarriesIdentifierAndLocalDateTime) {
    SetLogIdentifier(42);
    WriteLogPrefix();
    EXPECT_TRUE(MatchesPattern(Written(), PrefixPattern));
}

TEST_F(LogTest, TagIsCutOrPaddedToTenCharacters) {
    // "CONFIGURATION" loses its last three letters, "CONFIG" gains four spaces, and one more space
    // separates the tag from the message. A null tag prints like an empty one.
    const struct {
        const char* tag;
        const char* line;
    } cases[] = {
        {"CONFIGURATION", "CONFIGURAT value 7.\n"},
        {"CONFIG", "CONFIG     value 7.\n"},
        {"", "           value 7.\n"},
        {nullptr, "           value 7.\n"},
    };
    for (const auto& c : cases) {
        WriteLogMessage(c.tag, "value %d", 7);
        EXPECT_EQ(Written(), c.line) << (c.tag ? c.tag : "null tag");
    }
}

TEST_F(LogTest, LongMessageIsCutToItsBuffer) {
    const std::string longText(2000, 'x');
    HookCalls calls;
    SetLogHook(RecordHook, &calls);
    WriteLogMessage("RESOURCE", "%s", longText.c_str());
    // One byte of the buffer holds the terminating null, so one character fewer than its size
    // survives. The full stop and line end are added after the cut, and the hook receives the
    // message without them.
    const std::string kept(LogMessageBufferSize - 1, 'x');
    EXPECT_EQ(Written(), "RESOURCE   " + kept + ".\n");
    ASSERT_EQ(calls.messages.size(), 1u);
    EXPECT_EQ(calls.messages[0], kept);
}

TEST_F(LogTest, WriteLogFollowsTheSwitchAndFeedsTheHook) {
    HookCalls calls;
    SetLogHook(RecordHook, &calls);

    SetLogSwitch(false);
    WriteLog("CONFIG", "hidden");
    EXPECT_EQ(Written(), "");
    EXPECT_TRUE(calls.tags.empty());

    SetLogSwitch(true);
    SetLogIdentifier(42);
    WriteLog("CONFIG", "Expected a key(%d)", 3);
    EXPECT_TRUE(MatchesPattern(Written(), PrefixPattern + "CONFIG     Expected a key(3).\n"));
    EXPECT_EQ(calls.tags, std::vector<std::string>{"CONFIG"});
    EXPECT_EQ(calls.messages, std::vector<std::string>{"Expected a key(3)"});

    SetLogHook(nullptr, nullptr);
    WriteLog("CONFIG", "after");
    EXPECT_EQ(calls.tags.size(), 1u);
}

// A hook removed while other threads log is never called afterwards, so its user value may be freed
// at once (the sanitizer reports a call that comes too late).
TEST_F(LogTest, RemovedHookIsNotCalledWhileOthersLog) {
    // Nobody reads the pipe while the threads run, so their output goes to /dev/null instead of
    // filling it.
    const int devNull = open("/dev/null", O_WRONLY);
    ASSERT_GE(devNull, 0);
    SetLogDescriptor(devNull);
    SetLogSwitch(true);
    std::atomic<bool> stop{false};
    std::vector<BoundedThread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&stop] {
            while (!stop) WriteLog("THREAD", "entry");
        });
    }
    // The counter is a plain int, so this also relies on the log never running the hook in two
    // threads at once.
    auto hookCounter = [](const char*, const char*, void* userValue) { ++*static_cast<int*>(userValue); };
    for (int round = 0; round < 200; ++round) {
        int* counter = new int(0);
        SetLogHook(hookCounter, counter);
        // Removing the hook must not return while a call to it is still running, because the
        // counter is deleted on the next line.
        SetLogHook(nullptr, nullptr);
        delete counter;
    }
    // The writers are stopped and joined before the descriptor is closed, since until then they
    // may still be writing to it.
    stop = true;
    for (auto& writer : writers) writer.join();
    SetLogDescriptor(fds[1]);
    close(devNull);
}

TEST(LogSwitchTest, StartsOnOnlyWhenTheEnvironmentVariableIsNonEmpty) {
    // The threadsafe style starts the test program anew for each child instead of only forking, so
    // a switch value already read in this process is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 1 means the switch is on. Any non-empty value turns it on, even "off".
    const struct {
        const char* value;
        int exitCode;
    } cases[] = {{nullptr, 0}, {"", 0}, {"1", 1}, {"off", 1}};
    const ScopedEnvironmentVariable restored("VESSA_LOG");
    for (const auto& c : cases) {
        if (c.value)
            setenv("VESSA_LOG", c.value, 1);
        else
            unsetenv("VESSA_LOG");
        // The child process starts afresh, so it reads the variable on its first use of the log.
        EXPECT_EXIT(std::exit(GetLogSwitch() ? 1 : 0), ::testing::ExitedWithCode(c.exitCode), "")
            << (c.value ? c.value : "unset");
    }
}

}  // namespace
