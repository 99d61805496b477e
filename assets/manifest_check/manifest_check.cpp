/*
 * Compares the asset names written as string literals in a C++ source tree with the entries of a
 * manifest, in both directions. Each source file is scanned into its literals and a blanked copy
 * of its code; the literals are filtered down to asset names, and the blanked code is searched for
 * class definitions. Printf-style literals are turned into regular expressions so that one literal
 * can cover many entries. The report lists literals that match no entry, and entries that no
 * literal matches although their scene is a class defined in the source.
 */
#include "assets/manifest_check/manifest_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <unordered_set>

namespace assetpack {

namespace fs = std::filesystem;

namespace {

const char* const kAssetExtensions[] = {".png", ".mp3", ".wav", ".plist", ".ttf"};
const char* const kSourceExtensions[] = {".cpp", ".cc", ".cxx", ".h", ".hpp"};

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test has to come first, since the subtraction would wrap around for a string
    // shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Length of a printf conversion starting at s[i] == '%' ("%d", "%02d", "%s"), and its letter.
size_t conversionAt(const std::string& s, size_t i, char& letter) {
    // Skips flags, then width and precision, then length modifiers, and takes the next character
    // as the letter. "%02d" returns 4 with letter 'd'.
    size_t j = i + 1;
    while (j < s.size() && std::string_view("-+ #0").find(s[j]) != std::string_view::npos)
        ++j;
    while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.'))
        ++j;
    while (j < s.size() && std::string_view("hlLqjzt").find(s[j]) != std::string_view::npos)
        ++j;
    // The text ended before a letter was found: only the '%' is consumed, and the caller handles
    // what follows as plain text.
    if (j >= s.size()) {
        letter = 0;
        return 1;
    }
    letter = s[j];
    return j - i + 1;
}

// An escaped "%%" counts too, because such a literal has to go through patternRegex to become a
// single '%'.
bool hasConversion(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '%') return true;
    return false;
}

// What is left of a literal once its conversions are taken out; a literal that is only an
// extension ("%s.png", ".png") names no particular file and is not checked.
std::string fixedText(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        char letter = 0;
        const size_t n = conversionAt(s, i, letter);
        if (letter == '%') out += '%';
        // One less than the conversion's length, since the loop's own increment takes the last
        // step.
        i += n - 1;
    }
    return out;
}

// Turns a printf-style literal into a regular expression for a file name. Integers match digits
// with an optional minus, and other conversions match one or more of any character. Widths are not
// enforced: "tile_%02d.png" becomes "tile_-?[0-9]+\.png", which accepts tile_7.png as well as
// tile_07.png.
std::string patternRegex(const std::string& s) {
    std::string re;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            char letter = 0;
            const size_t n = conversionAt(s, i, letter);
            if (letter == '%')
                re += "%";
            else if (letter == 'd' || letter == 'i' || letter == 'u')
                re += "-?[0-9]+";
            else
                re += ".+";
            i += n - 1;
            continue;
        }
        // Escapes characters special to regular expressions, so that the dot before an extension
        // matches only a dot.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) re += '\\';
        re += c;
    }
    return re;
}

bool isAssetLiteral(const std::string& text) {
    for (const char* ext : kAssetExtensions) {
        if (!endsWith(text, ext)) continue;
        const std::string fixed = fixedText(text);
        // Something must remain besides the extension: "a%d.png" leaves "a.png" and passes,
        // "%d.png" leaves only ".png" and does not. The ending is tested again because a
        // conversion can swallow part of it: "50%.png" leaves "50ng".
        return fixed.size() > std::string(ext).size() && endsWith(fixed, ext);
    }
    return false;
}

char escapeValue(char c) {
    switch (c) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case '0':
        return '\0';
    default:
        return c; // \" \\ \' \? and anything else: the character itself
    }
}

// Walks C++ source: collects string literals with their lines, and returns the code with
// comments removed and literal contents blanked (line breaks kept) for the class search.
std::string scanSource(const std::string& src, std::vector<std::pair<int, std::string>>& literals) {
    std::string code;
    code.reserve(src.size());
    // Counted from 1. Every branch that consumes a line break itself must also advance this, or
    // later literals are reported on the wrong line.
    int line = 1;
    size_t i = 0;
    const size_t n = src.size();
    // The order of the branches matters: comments are consumed whole before quotes are considered,
    // so a quote inside a comment opens no string, and raw strings are tested before ordinary
    // ones.
    while (i < n) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            code += c;
            ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            // Stops in front of the line break, which the next round then counts and copies.
            while (i < n && src[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            i += 2;
            while (i < n && !(src[i] == '*' && i + 1 < n && src[i + 1] == '/')) {
                if (src[i] == '\n') ++line, code += '\n';
                ++i;
            }
            i = std::min(n, i + 2);
            // A space stands in for the comment so that the words around it do not run together.
            code += ' ';
        } else if (c == '"' && i > 0 && src[i - 1] == 'R' &&
                   (i < 2 || !isIdentChar(src[i - 2]) || src[i - 2] == '8' || src[i - 2] == 'u' ||
                    src[i - 2] == 'U' || src[i - 2] == 'L')) {
            // Raw string R"delim( ... )delim"
            const size_t open = src.find('(', i);
            // No opening parenthesis follows, so the scan ends here and returns what it has
            // collected so far.
            if (open == std::string::npos) break;
            // The delimiter is part of the ending, so a parenthesis and quote inside the body do
            // not close a string that has a delimiter.
            const std::string close = ")" + src.substr(i + 1, open - i - 1) + "\"";
            const size_t end = src.find(close, open);
            const size_t stop = end == std::string::npos ? n : end;
            const std::string body = src.substr(open + 1, stop - open - 1);
            // Recorded before the body's line breaks are counted, so the literal carries the line
            // on which it starts.
            literals.emplace_back(line, body);
            for (char b : body)
                if (b == '\n') ++line, code += '\n';
            code += "\"\"";
            i = end == std::string::npos ? n : end + close.size();
        } else if (c == '"') {
            // A backslash at the end of a line continues the string and advances the line count,
            // so the starting line is kept separately.
            const int startLine = line;
            std::string text;
            ++i;
            while (i < n && src[i] != '"' && src[i] != '\n') {
                if (src[i] == '\\' && i + 1 < n) {
                    if (src[i + 1] == '\n')
                        ++line, code += '\n';
                    else
                        text += escapeValue(src[i + 1]);
                    i += 2;
                } else {
                    text += src[i++];
                }
            }
            ++i; // closing quote
            literals.emplace_back(startLine, text);
            code += "\"\"";
        } else if (c == '\'') {
            // A digit separator (1'000) or a character literal.
            if (i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1])) && i + 1 < n &&
                std::isxdigit(static_cast<unsigned char>(src[i + 1]))) {
                // Drops only the separator mark, so 1'000 reaches the code as 1000 and does not
                // open a character literal.
                ++i;
                continue;
            }
            // Character literals are skipped as a unit so that '"' does not start a string. A
            // backslash takes the next character with it, so an escaped quote does not end the
            // literal early.
            ++i;
            while (i < n && src[i] != '\'' && src[i] != '\n')
                i += (src[i] == '\\' && i + 1 < n) ? 2 : 1;
            ++i;
            code += "' '";
        } else {
            code += c;
            ++i;
        }
    }
    return code;
}

std::vector<fs::path> sourceFiles(const fs::path& tree) {
    std::vector<fs::path> files;
    // The filesystem calls here report through this code instead of throwing. A path that is not a
    // directory gives an empty list, and an error while walking ends the walk with the files found
    // until then.
    std::error_code ec;
    if (!fs::is_directory(tree, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(tree, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string ext = it->path().extension().string();
        if (std::find(std::begin(kSourceExtensions), std::end(kSourceExtensions), ext) !=
            std::end(kSourceExtensions))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting keeps the findings in the same order from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be opened reads as empty text, so it contributes no literals and no classes.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Expects code from scanSource, so words in strings and comments cannot match. The pattern asks
// for '{' or a single ':' after the name, which rules out forward declarations and qualified names
// such as A::B. Group 1 is set for an enum class, and those matches are skipped.
void collectClasses(const std::string& code, std::set<std::string>& out) {
    // "class Name {", "struct Name : public Base", "class Name final {"; not "enum class", not
    // forward declarations.
    static const std::regex re(
        R"((enum\s+)?\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(\{|:(?!:)))");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), re); it != std::sregex_iterator(); ++it)
        if (!(*it)[1].matched) out.insert((*it)[2].str());
}

// A literal prepared for matching: exact text, or a compiled pattern.
struct Matcher {
    std::string text;
    bool pattern = false;
    std::regex re;
    explicit Matcher(const std::string& t) : text(t), pattern(hasConversion(t)) {
        // Compiled once here so that matching against many names does not build the expression
        // again. Plain literals leave it unused and are compared directly.
        if (pattern) re = std::regex(patternRegex(t));
    }
    bool matches(const std::string& name) const {
        // The expression has to cover the entire name, not just a part of it.
        return pattern ? std::regex_match(name, re) : text == name;
    }
};

} // namespace

bool literalMatches(const std::string& literal, const std::string& fileName) {
    return Matcher(literal).matches(fileName);
}

// Takes the text itself rather than reading it; the path is only copied into the results to say
// where each literal stands.
std::vector<CodeLiteral> assetLiteralsIn(const std::string& source, const fs::path& file) {
    std::vector<std::pair<int, std::string>> literals;
    scanSource(source, literals);
    std::vector<CodeLiteral> out;
    for (auto& [line, text] : literals)
        if (isAssetLiteral(text)) out.push_back({file, line, text});
    return out;
}

std::vector<CodeLiteral> findAssetLiterals(const fs::path& sourceTree) {
    std::vector<CodeLiteral> out;
    for (const fs::path& f : sourceFiles(sourceTree)) {
        auto found = assetLiteralsIn(readText(f), f);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::set<std::string> findDefinedClasses(const fs::path& sourceTree) {
    std::set<std::string> classes;
    for (const fs::path& f : sourceFiles(sourceTree)) {
        std::vector<std::pair<int, std::string>> ignored;
        collectClasses(scanSource(readText(f), ignored), classes);
    }
    return classes;
}

CheckReport checkManifestAgainstSource(const Manifest& manifest, const fs::path& sourceTree) {
    CheckReport report;
    const std::vector<Entry> entries = manifest.entries();
    const std::vector<CodeLiteral> literals = findAssetLiterals(sourceTree);
    const std::set<std::string> classes = findDefinedClasses(sourceTree);

    // Plain literals are looked up here directly; only patterns have to be tried against the
    // entries one by one.
    std::unordered_set<std::string> names;
    for (const Entry& e : entries)
        names.insert(e.name);

    // One matcher per distinct literal text.
    std::map<std::string, std::unique_ptr<Matcher>> matchers;
    for (const CodeLiteral& lit : literals)
        if (!matchers.count(lit.text)) matchers.emplace(lit.text, std::make_unique<Matcher>(lit.text));

    // The answer is worked out once per distinct text, yet the loop after it reports every place
    // where an unknown literal occurs.
    std::map<std::string, bool> literalKnown;
    for (const auto& [text, m] : matchers) {
        bool known = false;
        if (!m->pattern)
            known = names.count(text) > 0;
        else
            for (const Entry& e : entries)
                if (m->matches(e.name)) {
                    known = true;
                    break;
                }
        literalKnown[text] = known;
    }
    for (const CodeLiteral& lit : literals)
        if (!literalKnown[lit.text]) report.unlisted.push_back(lit);

    for (const Entry& e : entries) {
        // Entries whose scene is not a class defined in the source tree are passed over, so they
        // are never reported as unused.
        if (!classes.count(e.row->scene)) continue;
        bool used = false;
        // A match from any file counts, not just one from the code of the entry's own scene.
        for (const auto& [text, m] : matchers)
            if (m->matches(e.name)) {
                used = true;
                break;
            }
        if (!used) report.unused.push_back({e.name, e.row->scene, e.row->line});
    }
    return report;
}

// Writes one line per finding as file, line number and message, first the literals and then the
// entries, which point into the manifest under the given name. With nothing found the result is an
// empty string.
std::string CheckReport::describe(const std::string& manifestName) const {
    std::string out;
    for (const CodeLiteral& l : unlisted)
        out += l.file.string() + ":" + std::to_string(l.line) + ": \"" + l.text +
               "\" has no row in the manifest\n";
    for (const UnusedRow& u : unused)
        out += manifestName + ":" + std::to_string(u.line) + ": \"" + u.name + "\" (scene " + u.scene +
               ") is not loaded by the game code\n";
    return out;
}

} // namespace assetpack
