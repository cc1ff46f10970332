// The console's one state, and the keyboard's part of it set anew.
#include "platform/console_state.h"

console_state the_console;

void reset_keyboard(keyboard_kind kind, std::string_view keys) {
    console_state& s = con();
    s.keyboard = kind;
    s.key_fd = 0;
    s.key_bytes.assign(keys.data(), keys.size());
    s.key_next = 0;
    s.keys_ended = false;
    s.line_open = false;
    s.line_answered = false;
    s.wait_took_line = false;
    s.pushed_back = -1;
    s.skip_lf = false;
    s.pending_code = -1;
    s.line.clear();
    s.line_next = 0;
}
