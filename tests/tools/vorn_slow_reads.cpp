// The program with every read of a file slowed down by the fake host: a run
// over a source of a few buffers then takes seconds, long enough for a test
// at a real terminal to break it off while it works (tests/e2e/breaks.sh).
// Each read takes 200 ms, or VORN_SLOW_READ_MS milliseconds.
#include "host/host.h"
#include "support/fake_host.h"

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* set = std::getenv("VORN_SLOW_READ_MS");
    const long ms = set != nullptr ? std::strtol(set, nullptr, 10) : 200;
    slow_host_call(host_call::read, "", std::chrono::milliseconds(ms > 0 ? ms : 200));
    return vorn_main(argc, argv);
}
