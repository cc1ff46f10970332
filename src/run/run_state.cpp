#include "run/run_state.h"

// The one record of the run. It lives from start-up to the end of the program.
run_state_record run_state;
