// What the line pipeline (read_line, analyse_line, format_line) must do with
// any bytes at all, as the fuzz target and the corpus replay in the unit
// tests check it: no byte of the source is lost and none is invented.
//
// The reader strips eighth bits and drops leading and trailing blanks, the
// formatter writes blanks of its own and the structure marker; nothing else
// may change. So, for a source without a '~' in the part that is read, the
// output with every blank and the one marker taken out must equal the source
// with eighth bits stripped, cut before its first character 26 and with every
// blank taken out. A source with a '~' is left out of that comparison because
// the reader removes an old marker (the marker's text in front of a line's
// end) by design.
#pragma once

#include "platform/prg_bytes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pipeline_oracle {

// The marker as it stands in the output once its blanks are taken out.
inline std::string without_blanks(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != ' ') kept.push_back(c);
    return kept;
}

// The part of the source that is read: eighth bits stripped, up to (not
// including) the first character 26, which ends the input.
inline std::string read_part(std::string_view source) {
    std::string part;
    part.reserve(source.size());
    for (char c : source) {
        const char stripped = static_cast<char>(static_cast<unsigned char>(c) & 0x7f);
        if (stripped == end_of_input) break;
        part.push_back(stripped);
    }
    return part;
}

// Bytes with the eighth bit set up to and including the one that ends the
// input: the reader's n_stripped.
inline long long high_bytes_read(std::string_view source) {
    long long n = 0;
    for (char c : source) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 127) ++n;
        if ((byte & 0x7f) == end_of_input) break;
    }
    return n;
}

// True when the oracle applies: no '~' in the part of the source that is read.
inline bool applies(std::string_view source) {
    return read_part(source).find('~') == std::string::npos;
}

// An empty text when the output keeps every byte of the source and adds only
// blanks and at most one marker; otherwise what is wrong. The output is what
// format_line wrote (finishing's end characters are not part of it).
inline std::string check(std::string_view source, std::string_view output,
                         std::string_view marker) {
    const std::string want = without_blanks(read_part(source));
    std::string got = without_blanks(output);
    const std::string bare_marker = without_blanks(marker);
    const auto tilde = got.find('~');
    if (tilde != std::string::npos) {
        if (got.compare(tilde, bare_marker.size(), bare_marker) != 0)
            return "a '~' in the output that does not start the structure marker";
        got.erase(tilde, bare_marker.size());
        if (got.find('~') != std::string::npos) return "more than one structure marker";
    }
    if (got.find(static_cast<char>(end_of_input)) != std::string::npos)
        return "a character 26 in the output";
    if (got == want) return "";
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return "the bytes differ from non-blank byte " + std::to_string(at) + " on (output has " +
           std::to_string(got.size()) + ", source " + std::to_string(want.size()) + ")";
}

// The line of the output, counted from 1 as an editor counts them (each LF
// ends one), that holds the structure marker; 0 when there is none. Where the
// oracle applies, the marker is the only text of the output that starts with
// its '~'.
inline long long marker_line(std::string_view output, std::string_view marker) {
    const auto at = output.find(marker);
    if (at == std::string_view::npos) return 0;
    long long line = 1;
    for (std::size_t i = 0; i < at; ++i)
        if (output[i] == '\n') ++line;
    return line;
}

} // namespace pipeline_oracle
