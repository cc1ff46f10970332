// Synthetic PRG sources: a random walk over the block structures with
// statements, comments, continuation lines and TEXT blocks in between.
//
// The words are chosen so that the only keywords at the start of a line are
// the ones the walk means to write (no text line begins with "If ", no
// statement with "Do" or "Case"), and no line holds a '~' or a stray ';': the
// program comes out well nested, as most real ones are, and its one
// continuation per semicolon is the one the walk wrote.
#include "prg_source.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// ---- Fixed-seed random numbers -------------------------------------------------

// The seed of make_prg_source(size) and of the single line, whose bytes the
// benchmark's figures have always been measured on.
constexpr std::uint64_t default_seed = 0x5652'4f4e'4245'4e43ull; // "VRONBENC"

struct random_source {
    std::uint64_t state = default_seed;

    std::uint64_t next() { // splitmix64
        std::uint64_t z = (state += 0x9e37'79b9'7f4a'7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58'476d'1ce4'e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d0'49bb'1331'11ebull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // True with probability per_mille / 1000.
    bool chance(unsigned per_mille) { return below(1000) < per_mille; }
    template <std::size_t N> std::string_view pick(const std::array<std::string_view, N>& words) {
        return words[below(N)];
    }
};

// ---- Word lists ------------------------------------------------------------------

const std::array<std::string_view, 16> variables = {
    "name", "balance", "custno", "amount", "qty",    "price", "mtotal", "mcount",
    "city", "zip",     "invno",  "mdate",  "mlimit", "mkey",  "paid",   "region"};

const std::array<std::string_view, 8> while_conditions = {
    ".NOT. EOF()",      "mcount < 10",   "mchoice <> 'Q'", ".T.", "custno = mkey .AND. .NOT. EOF()",
    "RECNO() < mlimit", "paid < amount", "mtotal <= 1000"};

const std::array<std::string_view, 8> if_conditions = {
    "balance > 0",         "EOF()",          "mchoice = 'Y'",  "qty * price > mlimit", "DELETED()",
    "LEN(TRIM(name)) = 0", "mdate < DATE()", "region $ 'NSEW'"};

const std::array<std::string_view, 18> statements = {
    "SKIP",
    "USE customer INDEX custno",
    "STORE 0 TO mtotal, mcount",
    "SELECT 2",
    "SEEK mkey",
    "APPEND BLANK",
    "READ",
    "RETURN",
    "SET DEVICE TO PRINT",
    "? 'Customer: ' + TRIM(name) + ', ' + city",
    "@ 10, 5 SAY 'Amount' GET amount PICTURE '999,999.99'",
    "@ 12, 5 SAY 'Paid   ' GET paid PICTURE '999,999.99' VALID paid >= 0",
    "REPLACE balance WITH balance - paid",
    "ACCEPT 'Customer number: ' TO mkey",
    "mtotal = mtotal + qty * price  && running total of the invoice",
    "mcount = mcount + 1",
    "WAIT 'Press any key to continue' TO mchoice",
    "GOTO TOP"};

const std::array<std::string_view, 20> comment_words = {
    "customer", "balance", "invoice", "the",     "loop",  "over",   "records",
    "until",    "end",     "of",      "file",    "print", "totals", "per",
    "region",   "check",   "payment", "against", "limit", "report"};

// Text block lines: first words that no keyword test takes for a keyword.
const std::array<std::string_view, 8> text_first_words = {"Please", "Press", "Customer", "Amounts",
                                                          "All",    "Note:", "Invoice",  "Totals"};

// ---- Writing lines -----------------------------------------------------------------

constexpr int max_depth = 8;

enum class block : unsigned char { do_while, if_block, do_case };

struct open_block {
    block kind;
    bool else_done = false; // IF: its ELSE was written
    bool otherwise = false; // DO CASE: its OTHERWISE was written
};

struct program_writer {
    random_source random;
    std::string out;
    std::vector<open_block> stack;

    // Keywords are mostly in capitals, now and then in lower case, as real
    // programs mix them.
    std::string keyword(std::string_view word) {
        std::string text(word);
        if (random.chance(150))
            for (char& c : text)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    // The source's own indentation: usually three blanks a level already,
    // else anything from none to eight blanks.
    void lead(std::size_t depth) {
        const std::size_t blanks = random.chance(600) ? 3 * depth : random.below(9);
        out.append(blanks, ' ');
    }

    void end_line() {
        if (random.chance(50)) out.append(1 + random.below(4), ' '); // trailing blanks
        out += "\r\n";
    }

    void line(std::string_view text) {
        lead(stack.size());
        out += text;
        end_line();
    }

    void statement() {
        std::string text(random.pick(statements));
        if (random.chance(300)) {
            text = std::string(random.pick(variables)) + " = " +
                   std::string(random.pick(variables)) + " + " + std::to_string(random.below(1000));
        }
        line(text);
    }

    void comment() {
        std::string text = "*";
        const std::size_t target =
            random.chance(700) ? 8 + random.below(28) : 45 + random.below(70);
        while (text.size() < target) {
            text += ' ';
            text += random.pick(comment_words);
        }
        line(text);
    }

    // A statement over two or three lines, each but the last ending in ';'.
    void continued_statement() {
        line("REPLACE " + std::string(random.pick(variables)) + " WITH m" +
             std::string(random.pick(variables)) + ",;");
        const std::size_t more = 1 + random.below(2);
        for (std::size_t i = 0; i < more; ++i) {
            out.append(8 + random.below(8), ' ');
            out += random.pick(variables);
            out += " WITH m";
            out += random.pick(variables);
            if (i + 1 < more) out += ",;";
            end_line();
        }
    }

    void text_block() {
        line(keyword("TEXT"));
        const std::size_t lines = 2 + random.below(7);
        for (std::size_t i = 0; i < lines; ++i) {
            out.append(random.below(11), ' ');
            out += random.pick(text_first_words);
            const std::size_t words = 2 + random.below(8);
            for (std::size_t w = 0; w < words; ++w) {
                out += ' ';
                out += random.pick(comment_words);
            }
            end_line();
        }
        line(keyword("ENDTEXT"));
    }

    void open() {
        const std::size_t which = random.below(100);
        if (which < 35) {
            line(keyword("DO WHILE") + " " + std::string(random.pick(while_conditions)));
            stack.push_back({block::do_while});
        } else if (which < 80) {
            line(keyword("IF") + " " + std::string(random.pick(if_conditions)));
            stack.push_back({block::if_block});
        } else {
            line(keyword("DO CASE"));
            stack.push_back({block::do_case});
            case_label();
        }
    }

    void case_label() {
        line(keyword("CASE") + " mchoice = '" + static_cast<char>('A' + random.below(26)) + "'");
    }

    void close() {
        const block kind = stack.back().kind;
        stack.pop_back();
        line(keyword(kind == block::do_while   ? "ENDDO"
                     : kind == block::if_block ? "ENDIF"
                                               : "ENDCASE"));
    }

    // One step of the walk: a structure line where one fits, else the body.
    void step() {
        const std::size_t depth = stack.size();
        if (depth < max_depth && random.chance(static_cast<unsigned>(100 - 10 * depth)))
            return open();
        if (depth > 0 && random.chance(static_cast<unsigned>(30 + 15 * depth))) return close();
        if (depth > 0) {
            open_block& top = stack.back();
            if (top.kind == block::if_block && !top.else_done && random.chance(40)) {
                top.else_done = true;
                lead(depth - 1);
                out += keyword("ELSE");
                return end_line();
            }
            if (top.kind == block::do_case && !top.otherwise && random.chance(120)) {
                if (random.chance(150)) {
                    top.otherwise = true;
                    return line(keyword("OTHERWISE"));
                }
                return case_label();
            }
        }
        if (random.chance(100)) return comment();
        if (random.chance(30)) return continued_statement();
        if (random.chance(4)) return text_block();
        statement();
    }
};

// About one character in a thousand gets its eighth bit: the gaps between them
// run from 1 to 1999. Line ends keep theirs clear, so the lines stay as the walk
// made them (a stripped character is the character again).
void set_eighth_bits(std::string& text, random_source& random) {
    std::size_t p = random.below(1999);
    while (p < text.size()) {
        unsigned char& c = reinterpret_cast<unsigned char&>(text[p]);
        if (c != '\r' && c != '\n') c = static_cast<unsigned char>(c | 0x80);
        p += 1 + random.below(1999);
    }
}

} // namespace

std::string make_prg_source(std::size_t size) {
    return make_prg_source(size, default_seed, true);
}

std::string make_prg_source(std::size_t size, std::uint64_t seed, bool eighth_bits) {
    program_writer writer;
    writer.random.state = seed;
    writer.out.reserve(size + 4096);
    while (writer.out.size() < size) writer.step();
    while (!writer.stack.empty()) writer.close();
    if (eighth_bits) set_eighth_bits(writer.out, writer.random);
    return std::move(writer.out);
}

std::string make_single_line_source(std::size_t size) {
    random_source random;
    std::string out;
    out.reserve(size);
    out = "mtotal = 0";
    while (out.size() + 64 < size) {
        out += " + ";
        out += random.pick(variables);
        out += " * ";
        out += std::to_string(random.below(10000));
    }
    if (out.size() + 2 < size) out.append(size - 2 - out.size(), ' ');
    out += "\r\n";
    set_eighth_bits(out, random);
    return out;
}
