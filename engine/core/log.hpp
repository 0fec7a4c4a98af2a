#pragma once
// Developer diagnostics. Texts begin with the class name and a colon: "PlayerManager: ...".

#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { INFO, WARNING, ERROR };

void print_line(std::string_view text);
void push_warning(std::string_view text);
void push_error(std::string_view text);

// A warning said once per process for its key: the first call logs `text` and answers true, later calls with
// the same key log nothing and answer false. For a fault that would otherwise repeat every frame, such as a
// service the game asks for and nobody installed.
bool push_warning_once(std::string_view key, std::string_view text);
// Forgets which keys were said (tests start each case with a clean slate).
void reset_warnings_said_once();

// While alive, records every log line (and keeps them off stderr unless `echo` is set).
// Captures nest: the innermost one records.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string text;
    };
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& entries() const { return _entries; }
    bool contains(std::string_view needle) const;
    bool contains(LogLevel level, std::string_view needle) const;
    int count(LogLevel level) const;
    void clear() { _entries.clear(); }

private:
    friend void log_message(LogLevel, std::string_view);
    std::vector<Entry> _entries;
    LogCapture* _previous = nullptr;
    bool _echo = false;
};

void log_message(LogLevel level, std::string_view text);
