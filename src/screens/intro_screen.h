// The introductory screen shown at the start of every run.
#pragma once

#include "run/run_state.h"

// Greets the user, shows how Vorn is started, and waits for Enter.
void show_intro();
// Below the introductory screen, once Enter was pressed: the run waits for
// another run in the same folder to finish its swap. Headless, the same line
// goes to standard error, where a script's log shows why the run waits.
void show_lock_wait();
