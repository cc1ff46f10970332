/*
 * Exits with vorn_main's status, which comes back only when reading the command line already
 * settled the answer.
 */
#include "run/run_state.h"

int main(int argc, char** argv) {
    return vorn_main(argc, argv);
}
