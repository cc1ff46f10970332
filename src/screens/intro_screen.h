// The introductory screen shown at the start of every run.
#pragma once

#include "run/run_state.h"

// Greets the user, shows how Vorn is started, and waits for Enter.
void show_intro();
