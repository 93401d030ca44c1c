#pragma once
// The DLL action's worker process: loads the user's library and makes every call into it that the data
// source asks for over its socket, the row and column calls of a fetch in batches written into the memory
// both share.

// Serves the requests on fd, batches into batchMemory, until the connection closes or a stop is asked
// for; then unloads the library and ends the process.
[[noreturn]] void ServeLibraryCalls(int fd, char* batchMemory);
