// The progress screen. It is drawn once; afterwards the reader, keyword
// recognition and finishing only overwrite it in place.
#include "screens/progress_screen.h"

#include "run/keywords.h"

#include <array>
#include <string>
#include <string_view>

namespace {

// Code page 437 double-line frame.
constexpr unsigned char corner_top_left = 201;
constexpr unsigned char corner_top_right = 187;
constexpr unsigned char corner_bottom_left = 200;
constexpr unsigned char corner_bottom_right = 188;
constexpr unsigned char vertical_line = 186;
constexpr unsigned char horizontal_line = 205;

constexpr int inner_width = 78; // columns 2 to 79

struct placed_text {
    int column;
    int row;
    std::string_view text;
};

// Each counter's "0" stands in column 53, where its value is written later;
// the keywords' labels come with their rules (run/keywords.h).
constexpr std::array<placed_text, 2> labels = {{
    {21, screen_pos::stripped_row, "Total Number of Bits Stripped - 0"},
    {screen_pos::standby_column, screen_pos::standby_row,
     "(Standby while performing structure analysis)"},
}};

std::string centred(std::string_view text) {
    const std::size_t left = (inner_width - text.size()) / 2;
    std::string row(inner_width, ' ');
    row.replace(left, text.size(), text);
    return row;
}

// Header rows 3, 4, 6 and 7 in inverse video. Row 7 holds the "File in:" and
// "File out:" fields, which finishing fills in.
std::array<std::string, 4> header_rows() {
    return {
        centred("dBASE II  -  dBASE III  -  FoxBASE  -  Clipper"),
        centred("structure check   *   re-indenting   *   eighth-bit repair"),
        centred("VORN  -  PRG STRUCTURE ANALYZER AND REFORMATTER"),
        std::string(16, ' ') + "File in:" + std::string(18, ' ') +
            "File out:" + std::string(27, ' '),
    };
}

void put_repeated(unsigned char c, int count) {
    for (int i = 0; i < count; ++i) put_char(c);
}

void draw_frame() {
    go_to(1, 2);
    put_char(corner_top_left);
    put_repeated(horizontal_line, inner_width);
    put_char(corner_top_right);
    go_to(2, 5);
    put_repeated(horizontal_line, inner_width);
    for (int row = 3; row <= 23; ++row) {
        go_to(1, row);
        put_char(vertical_line);
    }
    for (int row = 3; row <= 23; ++row) {
        go_to(80, row);
        put_char(vertical_line);
    }
    go_to(1, 24);
    put_char(corner_bottom_left);
    put_repeated(horizontal_line, inner_width);
    put_char(corner_bottom_right);
}

void draw_header() {
    set_foreground(black);
    set_background(light_grey);
    constexpr std::array<int, 4> rows = {3, 4, 6, 7};
    const auto texts = header_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        go_to(2, rows[i]);
        put_text(texts[i]);
        put_line_end();
    }
}

void draw_labels() {
    set_foreground(white);
    set_background(black);
    for (const keyword_rule& rule : keyword_rules) {
        if (rule.label == nullptr) continue;
        go_to(rule.label_column, rule.row);
        put_text(rule.label);
    }
    for (const auto& label : labels) {
        go_to(label.column, label.row);
        put_text(label.text);
    }
}

} // namespace

void show_progress_screen() {
    set_text_mode();
    set_bright();
    draw_frame();
    draw_header();
    draw_labels();
}
