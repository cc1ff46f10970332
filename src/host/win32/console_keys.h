// The Windows console host's keys (terminal.cpp), for its tests: a key
// event of the console as the bytes a POSIX terminal sends for that key, which
// the keyboard code of keyboard.cpp decodes.
#pragma once

#include <string>
#include <windows.h>

// Appends the bytes of the event: nothing for a release or a key of its own
// kind (Shift, Ctrl, Alt alone); a character as UTF-8, repeated as often as
// the event says; an arrow, Home, End, Ins, Del, PgUp, PgDn, F1-F12 and
// Shift-Tab as their VT sequences. The first half of a surrogate pair waits
// for its second.
void append_key_event(std::string& out, const KEY_EVENT_RECORD& key);
