// Every text the player can see has a full row (zh_CN, zh_TW and en, none empty) in the translation table.
// The table is read with the game's own parser; the check scans the packaged item templates under
// data/resources (their "name", "description" and "item_category" texts) and every string literal holding a
// Chinese character in src/**/*.cpp and src/**/*.hpp. Comments are not literals; adjacent literals are joined
// as the compiler joins them.
//
// Literals the source scan leaves out, each for a reason:
//
//   rule                                              reason
//   -------------------------------------------------  ------------------------------------------------------
//   starts with "res://" or "user://"                  a resource or save path, never shown
//   ends with a file extension (.json .svg .png ...)   a file name, never shown
//   equals a sound preset name (data/assets/Audio/      handed to the audio service, never shown
//     <name>.json)
//   inside push_warning / push_error / print_line(...)  a developer log line
//   starts with a class name and a colon ("Foo: ")     a developer log line composed before the log call
//   the argument of find / rfind / contains /          compared with an item name or path, never shown
//     starts_with / ends_with
//   a file under src/scenes/dev/                       dev scenes, not part of the game the player plays
//   a prefix listed in COMPOSED_KEYS below             only prefix + label is looked up; those composed
//                                                        keys are checked instead
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/json.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {

namespace fs = std::filesystem;

// Prefixes joined with a label at run time (the settings panel's option lists look up prefix + label).
struct ComposedKeys {
    // Must equal the literal in the game's source exactly, because exclusion_reason compares the
    // whole text with it.
    const char* prefix;
    std::vector<std::string> labels;
};

// The table is built on the first call and then shared. Taking the labels from GameSettings means
// that a label added to one of these arrays is checked without a change here.
const std::vector<ComposedKeys>& composed_keys() {
    static const std::vector<ComposedKeys> table = [] {
        auto labels = [](const auto& array) { return std::vector<std::string>(array.begin(), array.end()); };
        return std::vector<ComposedKeys>{
            {"画质_", labels(GameSettings::QUALITY_LABELS)},
            {"帧率_", labels(GameSettings::FPS_LABELS)},
            {"窗口_", labels(GameSettings::WINDOW_MODE_LABELS)},
        };
    }();
    return table;
}

// These names count at any depth of the enclosing calls, while the needle names below count only
// as the innermost call. See exclusion_reason.
const std::set<std::string> LOG_CALLS = {"push_warning", "push_error", "print_line"};
const std::set<std::string> NEEDLE_CALLS = {"find", "rfind", "contains", "starts_with", "ends_with"};
const std::vector<std::string> FILE_EXTENSIONS = {".json", ".svg", ".png", ".ogg", ".wav", ".mp3", ".txt", ".ttf"};

// One literal after joining and decoding. The line and the calls are those of its first piece,
// even when later pieces stand on other lines.
struct Literal {
    std::string text;
    int line = 0;
    std::vector<std::string> calls; // names of the enclosing calls, innermost last ("" for a bare parenthesis)
};

bool is_ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Decodes the escapes of an ordinary literal's body; unknown escapes stay as written.
std::string decode_escapes(const std::string& body) {
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (body[i] != '\\' || i + 1 >= body.size()) {
            out.push_back(body[i]);
            continue;
        }
        const char e = body[++i];
        switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '"': out.push_back('"'); break;
        case '\'': out.push_back('\''); break;
        case '\\': out.push_back('\\'); break;
        case '?': out.push_back('?'); break;
        // Keeps the backslash as well, so an escape such as \x41 stays as four visible characters
        // instead of losing its first one.
        default: out.push_back('\\'); out.push_back(e);
        }
    }
    return out;
}

// The string literals of one C++ source, with their line and enclosing calls.
std::vector<Literal> scan_literals(const std::string& s) {
    // A single pass over the text, without a real parser. The stack in calls follows the open
    // parentheses, and last remembers the kind of the previous token, which decides whether a
    // parenthesis belongs to a call and whether a literal continues the one before.
    std::vector<Literal> out;
    std::vector<std::string> calls;
    // Whitespace and comments leave this untouched, so pieces of a literal split over several
    // lines still join, and a name still belongs to a parenthesis that follows after a space.
    enum class Last { OTHER, IDENT, LITERAL } last = Last::OTHER;
    std::string last_ident;
    int line = 1;
    size_t i = 0;
    const size_t n = s.size();

    auto add_literal = [&](std::string text, int start_line) {
        // Pieces are joined after decoding, so an escape at the end of one piece cannot swallow
        // the first character of the next.
        if (last == Last::LITERAL && !out.empty()) {
            out.back().text += text;
        } else {
            out.push_back({std::move(text), start_line, calls});
        }
        last = Last::LITERAL;
    };
    // i at the opening quote.
    auto read_ordinary = [&]() {
        const int start_line = line;
        std::string body;
        size_t j = i + 1;
        while (j < n && s[j] != '"' && s[j] != '\n') {
            if (s[j] == '\\' && j + 1 < n) {
                if (s[j + 1] == '\n') ++line;
                body.push_back(s[j]);
                body.push_back(s[j + 1]);
                j += 2;
            } else {
                body.push_back(s[j++]);
            }
        }
        i = j + 1;
        add_literal(decode_escapes(body), start_line);
    };
    // i at the opening quote of R"delim( ... )delim".
    auto read_raw = [&]() {
        const int start_line = line;
        const size_t open = s.find('(', i);
        if (open == std::string::npos) {
            i = n;
            return;
        }
        // The closing mark is rebuilt from the delimiter between the quote and the parenthesis.
        // For R"x(原样"\n)x" it is )x", so the quote inside the body does not end it. The body is
        // not decoded, since raw literals have no escapes.
        const std::string closing = std::string(")").append(s, i + 1, open - i - 1).append("\"");
        size_t close = s.find(closing, open);
        // Without a closing mark the body runs to the end of the text, and the min below keeps i
        // from passing n.
        if (close == std::string::npos) close = n;
        std::string body = s.substr(open + 1, close - open - 1);
        // The main loop never sees the newlines inside the body, so they are counted here. The
        // start line was saved beforehand.
        line += int(std::count(body.begin(), body.end(), '\n'));
        i = std::min(n, close + closing.size());
        add_literal(std::move(body), start_line);
    };
    // Character literals hold no text to check but must be stepped over as a unit: the quote in
    // '"' would otherwise open a string and turn the code after it into text.
    auto skip_char_literal = [&]() {
        size_t j = i + 1;
        while (j < n && s[j] != '\'' && s[j] != '\n') j += (s[j] == '\\') ? 2 : 1;
        i = j + 1;
        last = Last::OTHER;
    };

    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            const size_t end = s.find('\n', i);
            // Stops on the newline itself, so that the main loop counts it.
            i = end == std::string::npos ? n : end;
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t end = s.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            // Line breaks inside the comment are added here because i jumps over them.
            line += int(std::count(s.begin() + long(i), s.begin() + long(end), '\n'));
            i = end;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
            size_t j = i;
            while (j < n && is_ident_char(s[j])) ++j;
            const std::string word = s.substr(i, j - i);
            i = j;
            const char next = j < n ? s[j] : '\0';
            // A word is an encoding prefix only when the quote follows it with no space between.
            // Any other word is kept as an identifier, a possible call name.
            if (next == '"' && (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
                read_raw();
            } else if (next == '"' && (word == "u8" || word == "u" || word == "U" || word == "L")) {
                read_ordinary();
            } else if (next == '\'' && (word == "u8" || word == "u" || word == "U" || word == "L")) {
                skip_char_literal();
            } else {
                last = Last::IDENT;
                last_ident = word;
            }
        } else if (c >= '0' && c <= '9') {
            // A number, digit separators (1'000) and exponent signs included.
            size_t j = i + 1;
            // The quote in 1'000'000 has to be consumed as part of the number. Left to the main
            // loop, it would start a character literal and hide the code after it.
            while (j < n) {
                const char d = s[j];
                if (is_ident_char(d) || d == '.' || (d == '\'' && j + 1 < n && is_ident_char(s[j + 1]))) {
                    ++j;
                } else if ((d == '+' || d == '-') &&
                           (s[j - 1] == 'e' || s[j - 1] == 'E' || s[j - 1] == 'p' || s[j - 1] == 'P')) {
                    ++j;
                } else {
                    break;
                }
            }
            i = j;
            last = Last::OTHER;
        } else if (c == '"') {
            read_ordinary();
        } else if (c == '\'') {
            skip_char_literal();
        } else if (c == '(') {
            // A parenthesis with no name before it pushes an empty entry, so that every closing
            // one pops its own partner. Keywords count as names, so if (...) pushes "if". After
            // template arguments the previous token is '>', so such a call is also entered as "".
            calls.push_back(last == Last::IDENT ? last_ident : std::string());
            last = Last::OTHER;
            ++i;
        } else if (c == ')') {
            // An unmatched closing parenthesis is ignored, because pop_back() on an empty vector
            // is undefined.
            if (!calls.empty()) calls.pop_back();
            last = Last::OTHER;
            ++i;
        } else {
            // Commas, operators, braces and other signs end a run of adjacent literals. In
            // std::string( the colons are also passed here, so the call is recorded as plain
            // "string".
            last = Last::OTHER;
            ++i;
        }
    }
    return out;
}

// Decodes UTF-8 by hand: the high bits of the first byte give the length, and each following byte
// adds six bits. For example 一 is E4 B8 80, which gives 0x4000 + 0xE00 + 0 = 0x4E00, the first
// code point of the main block.
bool has_chinese(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0;
        // A stray or cut-off byte matches no branch, keeps code point 0 and length 1, and is
        // skipped. The loop therefore moves on with broken input and does not read past the end.
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b >> 5) == 0x6 && i + 1 < text.size()) {
            cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((b >> 4) == 0xE && i + 2 < text.size()) {
            cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((b >> 3) == 0x1E && i + 3 < text.size()) {
            cp = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            len = 4;
        }
        // These ranges hold ideographs only. Full-width punctuation such as ， (U+FF0C) and 。
        // (U+3002) lies outside them, so a literal made only of such signs needs no row.
        if ((cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
            (cp >= 0x20000 && cp <= 0x2FFFF)) {
            return true;
        }
        i += len;
    }
    return false;
}

// compare() cuts the range to the length of s, so a text shorter than the prefix is unequal and
// raises no error.
bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool ends_with(const std::string& s, const std::string& suffix) {
    // The size test has to come first: with a longer suffix the unsigned subtraction would wrap
    // round and compare() would throw.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "Foo: ..." or "FooBar: ...": a class name, a colon and a space.
bool starts_with_class_name(const std::string& text) {
    if (text.empty() || text[0] < 'A' || text[0] > 'Z') return false;
    size_t i = 1;
    while (i < text.size() && is_ident_char(text[i])) ++i;
    // When the name fills the whole text, i equals the size, which compare() still accepts, and
    // the result is unequal. "AudioManager: 找不到" matches, while "HUD 不受影响" does not, as no colon
    // follows the name.
    return text.compare(i, 2, ": ") == 0;
}

// Why a literal is left out, or "" when it must have a row.
std::string exclusion_reason(const Literal& lit, const std::set<std::string>& sound_names) {
    if (starts_with(lit.text, "res://") || starts_with(lit.text, "user://")) return "path";
    for (const std::string& ext : FILE_EXTENSIONS) {
        if (ends_with(lit.text, ext)) return "file name";
    }
    if (sound_names.count(lit.text)) return "sound preset";
    // Any enclosing call counts, since log texts are often built in a nested one: in
    // push_warning(std::string("日志") + x) the innermost call is "string".
    for (const std::string& call : lit.calls) {
        if (LOG_CALLS.count(call)) return "log line";
    }
    if (starts_with_class_name(lit.text)) return "log line";
    // Only the innermost call counts. In find(tr("卷")) the literal is an argument of tr, so it
    // still needs a row.
    if (!lit.calls.empty() && NEEDLE_CALLS.count(lit.calls.back())) return "search needle";
    for (const ComposedKeys& composed : composed_keys()) {
        // The whole text must equal the prefix; a longer literal that merely begins with it is
        // checked like any other.
        if (lit.text == composed.prefix) return "composed prefix";
    }
    return "";
}

// A file that cannot be opened gives an empty string and no error, so a caller that depends on the
// content has to check for that, as SetUp does. Binary mode keeps the bytes as they are on disk.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A missing folder ends the walk through the error code and yields an empty list, not an
// exception. The tests therefore assert that they found something, as otherwise they would pass
// without checking a single text.
std::vector<fs::path> files_under(const fs::path& root, const std::vector<std::string>& extensions) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        // The extension includes its dot, so callers pass ".json" and not "json".
        const std::string ext = it->path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) out.push_back(it->path());
    }
    // Directory order is unspecified; sorting keeps the failure report the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

struct Use {
    std::string key;
    std::string where; // file:line
};

class TranslationCoverage : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string table_text = read_file(data_dir / "resources/i18n/translations.txt");
        // A fatal failure here makes the framework skip the test body, so an unreadable table
        // gives one clear failure and not a report that lists every text.
        ASSERT_FALSE(table_text.empty());
        tables = LocaleManager::parse_table(table_text);
    }

    // Requires a non-empty cell in every locale that the game lists as supported. A locale added
    // there makes all rows incomplete until its texts are filled in.
    bool has_full_row(const std::string& key) const {
        for (const std::string& locale : LocaleManager::get_supported_locales()) {
            auto table = tables.find(locale);
            if (table == tables.end()) return false;
            auto cell = table->second.find(key);
            if (cell == table->second.end() || cell->second.empty()) return false;
        }
        return true;
    }

    std::string report_missing(const std::vector<Use>& uses) const {
        std::string report;
        std::set<std::string> seen;
        for (const Use& use : uses) {
            // A text missing in two places is reported for both; only repeats of the same text at
            // the same place are dropped. The separator character keeps text and place from
            // running together in the set's key.
            if (has_full_row(use.key) || !seen.insert(use.key + "\x1f" + use.where).second) continue;
            std::string shown = use.key;
            // Shows a line break as \n so that each entry stays on one line. The replacement
            // contains no real newline, so the search, which resumes at the same position, comes
            // to an end.
            for (size_t at = 0; (at = shown.find('\n', at)) != std::string::npos;) shown.replace(at, 1, "\\n");
            report += "  " + use.where + ": \"" + shown + "\"\n";
        }
        return report;
    }

    const fs::path data_dir = fs::path(QUELMOR_DATA_DIR);
    // Relies on the macro naming the data folder without a trailing slash, since parent_path()
    // would then remove only the slash.
    const fs::path repo_dir = fs::path(QUELMOR_DATA_DIR).parent_path();
    LocaleManager::Tables tables;
};

// The sample source packs the scanner's traps together: quoted text inside both kinds of comment,
// digit separators, a quote as a character literal, adjacent pieces, a raw literal and a prefixed
// one. One wrong step changes the number of literals found, and that number is asserted before any
// of them is indexed.
TEST(TranslationCoverageScanner, FindsLiteralsTheWayTheCompilerSeesThem) {
    const std::string source = "// \"注释\" is a comment\n"
                               "/* \"块注释\"\n \"也是\" */\n"
                               "int n = 1'000'000; char q = '\"'; char u = u8'x';\n"
                               "label->set_text(tr(\"第一\" \"行\\n第二行\"));\n"
                               "push_warning(std::string(\"日志\") + x);\n"
                               "auto r = R\"x(原样\"\\n)x\";\n"
                               "if (name.find(\"卷\") != npos) show(u8\"显示\");\n";
    const std::vector<Literal> found = scan_literals(source);
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].text, "第一行\n第二行");
    // The line is 5 only if the break inside the block comment above it was counted.
    EXPECT_EQ(found[0].line, 5);
    EXPECT_EQ(found[0].calls, (std::vector<std::string>{"set_text", "tr"}));
    EXPECT_EQ(found[1].text, "日志");
    EXPECT_EQ(found[1].calls, (std::vector<std::string>{"push_warning", "string"}));
    EXPECT_EQ(found[2].text, "原样\"\\n");
    EXPECT_EQ(found[2].line, 7);
    EXPECT_EQ(found[3].calls, (std::vector<std::string>{"if", "find"}));
    EXPECT_EQ(found[4].text, "显示");
    EXPECT_EQ(found[4].line, 8);

    // Sound names must match as a whole: "挥舞" is left out below, while "挥舞剑" still needs a row.
    const std::set<std::string> sounds = {"挥舞"};
    const struct {
        Literal lit;
        bool excluded;
    } cases[] = {
        {{"res://assets/Icons/长剑", 1, {}}, true},
        {{"长剑.json", 1, {}}, true},
        {{"挥舞", 1, {"play"}}, true},
        {{"日志", 1, {"push_error", "string"}}, true},
        {{"AudioManager: 找不到", 1, {}}, true},
        {{"卷", 1, {"find"}}, true},
        {{"画质_", 1, {"fill"}}, true},
        {{"卷", 1, {"find", "tr"}}, false},
        {{"挥舞剑", 1, {}}, false},
        {{"攻击 +", 1, {"push_back"}}, false},
        {{"HUD 不受影响", 1, {}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!exclusion_reason(c.lit, sounds).empty(), c.excluded) << c.lit.text;
    }
}

TEST_F(TranslationCoverage, EveryItemTemplateTextHasAFullRow) {
    std::vector<Use> uses;
    const std::vector<fs::path> files = files_under(data_dir / "resources", {".json"});
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        const std::string text = read_file(file);
        Json root;
        std::string error;
        const std::string where = fs::relative(file, repo_dir).string();
        ASSERT_TRUE(JsonUtil::parse(text, root, &error)) << where << ": " << error;
        // Walks the tree with a stack of pointers instead of recursion. The pointers refer into
        // root, which must stay alive and unchanged until the walk ends.
        std::vector<const Json*> pending = {&root};
        while (!pending.empty()) {
            const Json* node = pending.back();
            pending.pop_back();
            if (node->is_array()) {
                for (const Json& child : *node) pending.push_back(&child);
                continue;
            }
            if (!node->is_object()) continue;
            for (auto it = node->begin(); it != node->end(); ++it) {
                // Nested objects and arrays are followed whatever their key is; the field names
                // matter only for plain values.
                if (it->is_structured()) {
                    pending.push_back(&*it);
                    continue;
                }
                const std::string& field = it.key();
                // Item templates name themselves with "name"; the skill table's rows with "display_name"
                // and "unlock_effect_description".
                if (field != "name" && field != "description" && field != "item_category" && field != "display_name" &&
                    field != "unlock_effect_description")
                    continue;
                if (!it->is_string() || it->get<std::string>().empty()) continue;
                const size_t at = text.find(it->dump());
                const int line =
                    at == std::string::npos ? 0 : 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
                uses.push_back({it->get<std::string>(), where + ":" + std::to_string(line)});
            }
        }
    }
    ASSERT_FALSE(uses.empty());
    const std::string missing = report_missing(uses);
    EXPECT_TRUE(missing.empty()) << "Item texts without a full row in data/resources/i18n/translations.txt:\n"
                                 << missing;
}

TEST_F(TranslationCoverage, EveryChineseLiteralInTheGameHasAFullRow) {
    std::set<std::string> sound_names;
    for (const fs::path& preset : files_under(data_dir / "assets/Audio", {".json"})) {
        // The stem drops the extension, so a preset file 挥舞.json yields the name 挥舞.
        sound_names.insert(preset.stem().string());
    }
    ASSERT_FALSE(sound_names.empty());

    std::vector<Use> uses;
    size_t checked = 0;
    const fs::path src_dir = repo_dir / "src";
    for (const fs::path& file : files_under(src_dir, {".cpp", ".hpp"})) {
        // The generic form uses forward slashes on every platform, which the folder test below
        // depends on.
        const std::string rel_to_src = fs::relative(file, src_dir).generic_string();
        if (starts_with(rel_to_src, "scenes/dev/")) continue;
        const std::string where = "src/" + rel_to_src;
        for (const Literal& lit : scan_literals(read_file(file))) {
            if (!has_chinese(lit.text)) continue;
            if (!exclusion_reason(lit, sound_names).empty()) continue;
            // Counts only literals that really need a row, after the exclusions and before the
            // composed keys are added, so a rule that grows too wide also trips the minimum below.
            ++checked;
            uses.push_back({lit.text, where + ":" + std::to_string(lit.line)});
        }
    }
    // A scan that finds nearly nothing means the source folder moved, not that all is well.
    ASSERT_GE(checked, 50u);

    for (const ComposedKeys& composed : composed_keys()) {
        ASSERT_FALSE(composed.labels.empty()) << composed.prefix;
        for (const std::string& label : composed.labels) {
            // These keys stand nowhere in the source as one literal, so the report names the
            // prefix where the others give a file and line.
            uses.push_back({composed.prefix + label, std::string("composed from \"") + composed.prefix + "\""});
        }
    }
    const std::string missing = report_missing(uses);
    EXPECT_TRUE(missing.empty()) << "Texts without a full row in data/resources/i18n/translations.txt:\n" << missing;
}

} // namespace
