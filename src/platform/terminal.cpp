// The terminal driver: what the terminal shows, kept as the draws leave it,
// the draws themselves (rendered by terminal_render.cpp, written through the
// host's calls), and the bytes that give the terminal back, handed to the
// host for every way out, signals included.
#include "platform/terminal.h"

#include "host/host.h"

#include <string>

namespace {

render_style style_of_run; // as decided at the start; the window's size is asked at each draw
terminal_view view;        // what the terminal shows
std::string out_buffer;    // one draw's bytes
bool drawing = false;

// The bytes that give the terminal back below the rows drawn so far; the
// host keeps at most host_release_bytes_max of them.
static_assert(terminal_close_sequence_size <= host_release_bytes_max);
void hand_over_release_bytes() {
    char sequence[terminal_close_sequence_size];
    const std::size_t n = render_close_sequence(sequence, view.rows_shown);
    host_set_release_bytes(std::string_view(sequence, n));
}

} // namespace

terminal_setup terminal_probe() {
    const host_terminal_facts facts = host_probe_terminal();
    // Without a codeset from the host, the locale's name tells (and no name
    // is the C locale's ASCII).
    const char* codeset = !facts.codeset.empty()
                              ? facts.codeset.c_str()
                              : codeset_of_locale_name(facts.locale_name.c_str());
    return decide_terminal(facts.output, facts.keyboard,
                           facts.term_set ? facts.term.c_str() : nullptr,
                           facts.no_color_set ? facts.no_color.c_str() : nullptr, codeset);
}

void terminal_open(const terminal_setup& setup) {
    style_of_run = setup.style;
    host_terminal_open(setup.keyboard);
    int columns = 0;
    int rows = 0;
    host_window_size(columns, rows);
    terminal_view_cleared(view, columns, rows);
    hand_over_release_bytes();
    drawing = true;
    terminal_write_all(standard_output, terminal_clear_sequence);
}

void terminal_draw(const screen_image& screen, int cursor_column, int cursor_row, bool bell) {
    if (!drawing) return;
    render_style style = style_of_run;
    host_window_size(style.columns, style.rows);
    const bool anew = host_take_redraw_request();
    out_buffer.clear();
    const int rows_before = view.rows_shown;
    render_draw(out_buffer, view, screen, cursor_column, cursor_row, style, anew, bell);
    if (view.rows_shown != rows_before) hand_over_release_bytes();
    if (!out_buffer.empty()) terminal_write_all(standard_output, out_buffer);
}

bool terminal_redraw_due() {
    return drawing && host_redraw_requested();
}

bool terminal_shows_notice() {
    return drawing && view.notice_up;
}

void terminal_close() {
    host_terminal_close();
    drawing = false;
}

int terminal_write_all(int fd, std::string_view bytes) {
    return host_write_all(fd, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
