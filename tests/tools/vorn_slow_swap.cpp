// The program with the end of a run slowed down by the fake host: the last
// flush of file.out and each host call of the swap wait 400 ms first, so
// that a test can break the run off or kill it between two steps of the swap
// (tests/e2e/swap.sh).
#include "host/host.h"
#include "support/fake_host.h"

#include <chrono>

int main(int argc, char** argv) {
    constexpr std::chrono::milliseconds step{400};
    slow_host_call(host_call::sync, "file.out", step);
    for (host_call call : {host_call::link, host_call::rename_exchange, host_call::rename_replace})
        slow_host_call(call, "", step);
    slow_host_call(host_call::unlink, "file.out", step);
    slow_host_call(host_call::unlink, "file.in", step);
    return vorn_main(argc, argv);
}
