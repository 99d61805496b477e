#pragma once
// The persistent key-value store shared with the host. Values are typed; a missing key reads
// false, 0, 0.0 or empty text. flush() writes the whole store atomically (temp file, fsync, rename).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace eng {

class KeyValueStore {
public:
    using Value = std::variant<bool, int32_t, float, std::string>;
    enum class Type { Bool, Int, Float, String };

    // Observer of the game's own writes (the event log listens here).
    struct WriteEvent {
        bool flush = false;
        std::string key;
        Value value;
    };
    using WriteListener = std::function<void(const WriteEvent&)>;

    KeyValueStore() = default;

    // Binds the store to a file and loads it. An unreadable or corrupt file is reported once in the
    // log and the store starts empty. A missing file is a fresh store.
    void open(const std::filesystem::path& file);
    // Detaches from any file and clears all values (tests start from here). The write listener stays.
    void reset();
    const std::filesystem::path& path() const { return m_path; }

    // A key stored with another type reads as the default, with one exception: an integer read as a
    // float converts (the host may write a whole number where the game expects a float).
    bool getBool(const std::string& key, bool def = false) const;
    int32_t getInt(const std::string& key, int32_t def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    std::string getString(const std::string& key, const std::string& def = {}) const;

    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int32_t v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);

    // Host-side writes: same as the setters but not reported to the write listener.
    void hostSet(const std::string& key, const Value& v);

    bool has(const std::string& key) const { return m_values.count(key) != 0; }
    // Writes the file when bound to one; returns false (and logs) when the write failed. Creates the
    // folder when needed. The listener hears every flush, bound or not, written or failed.
    bool flush();

    void setWriteListener(WriteListener l) { m_listener = std::move(l); }

    // The file format: serialise and parse (exposed for tests and fuzzing). Text, versioned:
    // "tunaloo-store 1", a line "<b|i|f|s> <key> <value>" per key (escaped: \\ \s \n \r \t \xHH),
    // then "end <key count>". Floats are written in their shortest exact form.
    static std::string serialize(const std::map<std::string, Value>& values);
    // Returns false on any malformed input; `out` is then left empty.
    static bool parse(const std::string& text, std::map<std::string, Value>& out, std::string* error = nullptr);

    const std::map<std::string, Value>& values() const { return m_values; }

private:
    void set(const std::string& key, Value v);
    bool writeFile() const;

    std::filesystem::path m_path;
    std::map<std::string, Value> m_values;
    WriteListener m_listener;
};

KeyValueStore& store(); // the shared store

} // namespace eng
