// The program on a POSIX host: the arguments as the system gives them.
#include "host/host.h"

int main(int argc, char** argv) {
    return vorn_main(argc, argv);
}
