/*
 * Keeps typed values in a sorted map and moves them to and from a line-based text file. Loading
 * reads the file whole and hands it to the parser, which fills the map or leaves it empty;
 * flushing turns the map back into text and swaps it in through a temp file. Serializer and parser
 * rely on the same escapes and number formats, so a change to one needs the matching change in the
 * other. Game writes pass through one private setter that tells the listener, while host writes
 * touch the map alone.
 */
#include "engine/core/store.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/log.h"

namespace eng {

namespace {

// File layout:
//   tunaloo-store 1
//   <type> <key> <value>      one line per key; type is b, i, f or s
//   end <number of keys>      so a cut-off file is told apart from a short one
// Keys and values are escaped so that every field is free of spaces, line breaks and
// backslashes; any byte sequence survives. Bytes 0x80 and up are written as they are (UTF-8 stays
// readable).
constexpr const char* kMagic = "tunaloo-store";
constexpr int kVersion = 1;

// Works byte by byte: "a b" becomes a\sb, and a control byte without a short form, such as 0x1b,
// becomes \x1b from its high and low four bits.
std::string escape(const std::string& s) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative, pass
        // the c < 0x20 test and index hex out of range.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ' ':
            out += "\\s";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses escape(). On failure out may hold the part decoded so far, so callers must drop it.
bool unescape(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f) return false; // raw control bytes are never written
        if (c != '\\') {
            out += s[i];
            continue;
        }
        // Steps onto the letter after the backslash; a backslash at the very end has none and
        // fails.
        if (++i >= s.size()) return false;
        switch (s[i]) {
        case '\\':
            out += '\\';
            break;
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // i stands on the x here, so both digits exist only if i + 2 is still inside the text.
            if (i + 2 >= s.size()) return false;
            const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Succeeds only if the number uses up the whole text: "12x" stops early and fails, and a value out
// of range for T comes back as an error code.
template <typename T> bool parseNumber(std::string_view s, T& v) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && ptr == s.data() + s.size();
}

std::string formatFloat(float f) {
    // Shortest text that reads back to the same float, independent of the C locale.
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, ptr) : std::string("0");
}

void fail(std::string* error, size_t line, const std::string& what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
}

// write() until everything is out, riding over short writes and signals.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// The map iterates in key order, so equal contents give identical text. An empty map still gives
// the header and "end 0", which parse() accepts.
std::string KeyValueStore::serialize(const std::map<std::string, Value>& values) {
    std::string out = std::string(kMagic) + " " + std::to_string(kVersion) + "\n";
    for (const auto& [key, value] : values) {
        std::string text;
        // Stays 's' unless a test below matches, so a new alternative in Value needs its own
        // branch here and a case in parse().
        char type = 's';
        if (auto* b = std::get_if<bool>(&value)) {
            type = 'b';
            text = *b ? "1" : "0";
        } else if (auto* i = std::get_if<int32_t>(&value)) {
            type = 'i';
            text = std::to_string(*i);
        } else if (auto* f = std::get_if<float>(&value)) {
            type = 'f';
            text = formatFloat(*f);
        } else {
            text = escape(std::get<std::string>(value));
        }
        out += type;
        out += ' ';
        out += escape(key);
        out += ' ';
        out += text;
        out += '\n';
    }
    out += "end " + std::to_string(values.size()) + "\n";
    return out;
}

// Collects entries in a local map and hands them over only after the end line has been checked, so
// a failure halfway leaves no partial data in out.
bool KeyValueStore::parse(const std::string& text, std::map<std::string, Value>& out, std::string* error) {
    out.clear();
    std::map<std::string, Value> result;
    size_t pos = 0, lineNo = 0;
    bool ended = false;
    // Captures lineNo by reference, so the message names the line being read when the check fails.
    auto bad = [&](const std::string& what) {
        fail(error, lineNo, what);
        return false;
    };

    while (pos < text.size()) {
        const size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) {
            // Counts the unfinished line, so the message points at it and not at the one before.
            ++lineNo;
            return bad("unterminated line (file cut off?)");
        }
        const std::string_view line(text.data() + pos, eol - pos);
        pos = eol + 1;
        ++lineNo;

        if (lineNo == 1) {
            const std::string magic = std::string(kMagic) + " ";
            // substr shortens its length to what is there, so a line shorter than the magic
            // compares unequal instead of throwing.
            if (line.substr(0, magic.size()) != magic) return bad("not a store file");
            int version = 0;
            if (!parseNumber(line.substr(magic.size()), version)) return bad("bad version");
            if (version != kVersion) return bad("unknown version " + std::to_string(version));
            continue;
        }
        if (ended) return bad("data after the end line");
        // No valid entry can start like this, since an entry has a space as its second character.
        if (line.substr(0, 4) == "end ") {
            size_t count = 0;
            if (!parseNumber(line.substr(4), count)) return bad("bad end line");
            // Duplicate keys are refused below, so the map size equals the number of entry lines
            // read, and a lost line shows up here.
            if (count != result.size()) return bad("key count does not match the end line");
            ended = true;
            continue;
        }

        // "<type> <key> <value>": exactly two separating spaces, since fields never hold a raw one.
        if (line.size() < 3 || line[1] != ' ') return bad("malformed entry");
        // Searching from 2 skips the space after the type. In "i score 10" sep is 7, so the key is
        // the 5 characters from index 2 and the value is "10". An empty key or text gives an empty
        // field and is still accepted.
        const size_t sep = line.find(' ', 2);
        if (sep == std::string_view::npos) return bad("malformed entry");
        const std::string_view rawKey = line.substr(2, sep - 2);
        const std::string_view rawValue = line.substr(sep + 1);
        if (rawValue.find(' ') != std::string_view::npos) return bad("malformed entry");

        std::string key;
        if (!unescape(rawKey, key)) return bad("bad escape in key");
        // Compares decoded keys, so two spellings of one key, such as A and \x41, count as
        // duplicates.
        if (result.count(key)) return bad("duplicate key");

        Value value;
        switch (line[0]) {
        case 'b':
            if (rawValue == "1")
                value = true;
            else if (rawValue == "0")
                value = false;
            else
                return bad("bad boolean");
            break;
        case 'i': {
            int32_t v = 0;
            // A number outside the int32_t range, such as 2147483648, is refused and not wrapped.
            if (!parseNumber(rawValue, v)) return bad("bad integer");
            value = v;
            break;
        }
        case 'f': {
            float v = 0;
            if (!parseNumber(rawValue, v)) return bad("bad float");
            value = v;
            break;
        }
        case 's': {
            std::string v;
            if (!unescape(rawValue, v)) return bad("bad escape in text");
            value = std::move(v);
            break;
        }
        default:
            return bad("unknown type");
        }
        result.emplace(std::move(key), std::move(value));
    }
    if (lineNo == 0) return bad("empty file");
    if (!ended) return bad("missing end line (file cut off?)");
    out = std::move(result);
    return true;
}

// Binds the path before trying to read, so a first run, which returns early with no values, still
// gives flush() a target.
void KeyValueStore::open(const std::filesystem::path& file) {
    m_path = file;
    m_values.clear();

    std::error_code ec;
    const auto st = std::filesystem::status(file, ec);
    // Must come before the ec test: for a missing file the error code may be set too, and that
    // case should not be logged.
    if (st.type() == std::filesystem::file_type::not_found) return; // first run: a fresh store
    if (ec || !std::filesystem::is_regular_file(st)) {
        log("store: cannot read %s; starting empty", file.string().c_str());
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buf;
    if (in) buf << in.rdbuf();
    // Copying from an empty file sets the fail bit on buf, not on in, so an empty file passes this
    // check and is reported by parse().
    if (!in || in.bad()) {
        log("store: cannot read %s; starting empty", file.string().c_str());
        return;
    }
    std::string error;
    if (!parse(buf.str(), m_values, &error)) {
        log("store: %s is corrupt (%s); starting empty", file.string().c_str(), error.c_str());
    }
}

// With the path empty, flush() writes no file and only tells the listener.
void KeyValueStore::reset() {
    m_path.clear();
    m_values.clear();
}

// find() keeps a read from inserting the key. get_if gives null when another type is stored, which
// leads to the default as well.
bool KeyValueStore::getBool(const std::string& key, bool def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    auto* v = std::get_if<bool>(&it->second);
    return v ? *v : def;
}

int32_t KeyValueStore::getInt(const std::string& key, int32_t def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : def;
}

float KeyValueStore::getFloat(const std::string& key, float def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    // The conversion goes one way: getInt() on a stored float returns its default. Integers beyond
    // 2^24 may be rounded here.
    if (auto* v = std::get_if<int32_t>(&it->second)) return static_cast<float>(*v);
    return def;
}

std::string KeyValueStore::getString(const std::string& key, const std::string& def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

// The parameter type of a setter picks the alternative held in the Value, and so the type letter
// in the file.
void KeyValueStore::setBool(const std::string& key, bool v) {
    set(key, v);
}
void KeyValueStore::setInt(const std::string& key, int32_t v) {
    set(key, v);
}
void KeyValueStore::setFloat(const std::string& key, float v) {
    set(key, v);
}
void KeyValueStore::setString(const std::string& key, const std::string& v) {
    set(key, v);
}

void KeyValueStore::hostSet(const std::string& key, const Value& v) {
    m_values[key] = v;
}

// Stores a copy first and then moves v into the event, so a listener that reads the store sees the
// new value. The event is sent even if the value did not change.
void KeyValueStore::set(const std::string& key, Value v) {
    m_values[key] = v;
    if (m_listener) m_listener(WriteEvent{false, key, std::move(v)});
}

bool KeyValueStore::flush() {
    bool ok = true;
    if (!m_path.empty()) ok = writeFile();
    if (m_listener) m_listener(WriteEvent{true, {}, {}});
    return ok;
}

bool KeyValueStore::writeFile() const {
    namespace fs = std::filesystem;
    const std::string target = m_path.string();
    fs::path dir = m_path.parent_path();
    // A bare file name has an empty parent path, which means the current folder.
    if (dir.empty()) dir = ".";

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        log("store: cannot create folder %s: %s", dir.string().c_str(), ec.message().c_str());
        return false;
    }

    // Write a temp file beside the target and rename it over: a crash leaves the old file or the
    // new one, never half of one. A leftover temp file is just an unknown file to open().
    std::string tmp = (dir / ("." + m_path.filename().string() + ".tmp.XXXXXX")).string();
    // mkostemp writes the unique name into tmp in place, and unlink and rename below rely on that
    // result.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        log("store: cannot write in %s: %s", dir.string().c_str(), std::strerror(errno));
        return false;
    }
    auto abandon = [&](const char* step) {
        // Saved first, since close() and unlink() may overwrite errno before it is logged.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        log("store: flush of %s failed (%s: %s)", target.c_str(), step, std::strerror(err));
        return false;
    };
    if (!writeAll(fd, serialize(m_values))) return abandon("write");
    // The data must reach the disk before the rename; otherwise a crash could leave the target
    // name on an incomplete file.
    if (::fsync(fd) != 0) return abandon("fsync");
    const int closed = ::close(fd);
    // Keeps abandon() from closing the descriptor a second time when close() itself reported the
    // error.
    fd = -1;
    if (closed != 0) return abandon("close");
    if (::rename(tmp.c_str(), target.c_str()) != 0) return abandon("rename");

    // Make the rename itself durable. Some file systems cannot sync a folder (EINVAL); the data is
    // in place then and there is nothing more to do.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here; false means that the rename is not confirmed to
    // survive a power loss.
    if (dirFd < 0) {
        log("store: cannot open folder %s to sync: %s", dir.string().c_str(), std::strerror(errno));
        return false;
    }
    int synced = ::fsync(dirFd);
    const int err = errno;
    ::close(dirFd);
    if (synced != 0 && err != EINVAL && err != ENOTSUP) {
        log("store: cannot sync folder %s: %s", dir.string().c_str(), std::strerror(err));
        return false;
    }
    return true;
}

KeyValueStore& store() {
    static KeyValueStore shared;
    return shared;
}

} // namespace eng
