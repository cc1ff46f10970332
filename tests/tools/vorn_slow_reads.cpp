// The program with every read of a file slowed down by the fake host: a run
// over a source of a few buffers then takes seconds, long enough for a test
// at a real terminal to break it off while it works (tests/e2e/breaks.sh).
#include "host/host.h"
#include "support/fake_host.h"

#include <chrono>

int main(int argc, char** argv) {
    slow_host_call(host_call::read, "", std::chrono::milliseconds(200));
    return vorn_main(argc, argv);
}
