// The introductory screen.
#include "screens/intro_screen.h"

#include "platform/keyboard.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 3> greeting = {
    "      Welcome to Vorn, the structure analyzer and reformatter for dBASE",
    "      II  and III, FoxBASE and Clipper programs, and a fast code fixer!",
    "      Try  it  on  the  test  file  that  comes  with  it.  Execute by:",
};

// Kept apart from both arrays because show_intro sets an empty line before and after it.
constexpr std::string_view usage = "           >VORN TEST<RETURN>    (File type PRG is assumed)";

constexpr std::array<std::string_view, 8> description = {
    "      Vorn has been in use for a good many years now, on programs large",
    "      and  small.  It  was written to solve quickly several of the most",
    "      time-consuming  problems  of  coding  in  the  dBASE, FoxBASE and",
    "      Clipper syntax. It acts as a fast file fixer, detecting corrupted",
    "      ASCII  code  and missing constructions such as ENDDOs and ENDIFs,",
    "      and  it  will also structure the code for you when that is needed",
    "      in  a  hurry.  For  more  detail on each of these, please see the",
    "      documentation file that is distributed with Vorn.",
};

constexpr std::string_view prompt = "      Press any key to continue.";

constexpr std::string_view lock_wait =
    "Waiting for another run of Vorn in this folder to finish its files...";
// Column 7 lines up with the text above, which stands behind six blanks. Counted from row 1, the
// prompt is the 16th line of the screen (3 + 1 + 1 + 1 + 8 + 1 + 1), so row 18 stays clear of it.
// A line added to the texts above means moving this row too.
constexpr int lock_wait_column = 7;
constexpr int lock_wait_row = 18;

void put_line(std::string_view text) {
    put_text(text);
    put_line_end();
}

// The keyboard line is handed over only when Enter is pressed, and its first
// character (the CR when Enter alone was pressed) ends the wait; the rest of
// the line is never read.
void wait_for_enter() {
    // A result of 0 counts as no character yet, so the loop asks again.
    while (read_input_char() == 0) {
    }
}

} // namespace

void show_intro() {
    set_text_mode();
    set_bright();
    clear_screen();
    for (auto line : greeting) put_line(line);
    put_line("");
    put_line(usage);
    put_line("");
    for (auto line : description) put_line(line);
    put_line("");
    // Written without a line end, so the cursor waits right behind the prompt.
    put_text(prompt);
    wait_for_enter();
}

void show_lock_wait() {
    report_at(lock_wait_column, lock_wait_row, lock_wait);
    // The run now waits for another one, so the line must be on view before that wait begins.
    console_show_now();
}
