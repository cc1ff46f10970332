#include "support/whole_run.h"
#include "run/main_flow.h"

#include "platform/cp437.h"

#include "host/utf16.h"
#include "run/run_state.h"
#include "support/fake_host.h"
#include "support/pipeline.h"

int run_whole(const std::vector<std::string>& arguments, const std::string& keys) {
    install_throwing_exit_hook();
    console_start_in_memory(keys);
    std::vector<std::string> words = {"vorn"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    set_command_line(static_cast<int>(words.size()), argv.data());
    int exit_code = -1; // run_vorn never returns but through the hook
    try {
        run_vorn();
    } catch (const run_ended& end) {
        exit_code = end.exit_code;
    }
    // Failures a test injected before the run do not outlive it.
    clear_host_failures();
    // Binding drops whatever a variable still held open.
    for (text_file* f : {&run_state.filvar_1, &run_state.filvar_2, &run_state.filvar_3})
        file_assign(*f, "");
    return exit_code;
}

std::string screen_text(int column, int row, int length) {
    std::string text;
    for (int c = column; c < column + length && c <= screen_columns; ++c)
        utf8_append(text, cp437_to_unicode(console_cell(c, row).ch));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
