// The DLL action's worker process, started by the data source with its socket and batch memory as
// descriptors ext_protocol::kWorkerSocket and kWorkerMemory.

#include <signal.h>
#include <sys/mman.h>

#include "datasources/dll/ExtCallProtocol.h"
#include "datasources/dll/worker/ExtCallServer.h"

int main() {
    // A fault in the library ends the worker quietly; the data source sees the lost connection.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &plain, nullptr);
    void* memory = mmap(nullptr, ext_protocol::kBatchMemorySize, PROT_READ | PROT_WRITE, MAP_SHARED,
                        ext_protocol::kWorkerMemory, 0);
    if (memory == MAP_FAILED) return 1;
    ServeLibraryCalls(ext_protocol::kWorkerSocket, static_cast<char*>(memory));
}
