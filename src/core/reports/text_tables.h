#pragma once

// One way to write CSV and one way to write JSON, for every file and answer the program, the
// command line and the web view make. Texts come from files and users anyone can write, so both
// writers treat them as hostile:
// - a CSV cell is quoted when it holds a comma, a quote or a line break (RFC 4180), and a text
//   that a spreadsheet would run as a formula (one that starts with =, +, -, @, a tab or a
//   carriage return and is no plain number) gets a leading apostrophe, which keeps it text;
// - a tab-separated cell (a copy for the clipboard) gets the same guard, and a tab or line break
//   inside it becomes a blank, so that it stays one cell;
// - a JSON string escapes every control character (also DEL, the C1 block and the line and
//   paragraph separators), and bytes that are not UTF-8 become U+FFFD.
// Plain functions over UTF-8 text; any thread.

#include <string>
#include <string_view>
#include <vector>

// One CSV cell of UTF-8 text, guarded and quoted as it needs.
[[nodiscard]] std::string csvCell(std::string_view utf8);

// A CSV line: the cells, each as csvCell, joined by commas, ended by CR LF.
[[nodiscard]] std::string csvLine(const std::vector<std::string>& cells);

// One tab-separated cell, guarded as csvCell. Only ASCII is looked at, so the text may be UTF-8
// or Windows-1252.
[[nodiscard]] std::string tsvCell(std::string_view text);

// A JSON string literal, quotes included.
[[nodiscard]] std::string jsonString(std::string_view utf8);

// A JSON document written in order. Members and elements of the containers opened at a depth
// below breakDepth start lines of their own, indented one space per depth; deeper ones follow on
// the line (", " between them). The text ends with a line feed.
class JsonWriter
{
  public:
    explicit JsonWriter(int breakDepth = 1) : breakDepth_(breakDepth) {}

    JsonWriter& beginObject() { return open('{', '}'); }
    JsonWriter& beginArray() { return open('[', ']'); }
    JsonWriter& end();
    // The next member's name (inside an object).
    JsonWriter& key(std::string_view name);
    JsonWriter& string(std::string_view utf8);
    // A number already written as JSON allows ("12", "-0.25"); empty: null.
    JsonWriter& number(std::string_view text);
    JsonWriter& integer(long long value);
    // The shortest text that reads back as the same double; null when it is not finite.
    JsonWriter& real(double value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    // The document, once every container is ended.
    [[nodiscard]] std::string text() const { return out_ + "\n"; }

  private:
    JsonWriter& open(char opening, char closing);
    void beforeValue();
    void lineBreak(int depth);

    struct Level
    {
        char closing;
        bool empty = true;
    };
    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
    int breakDepth_;
};
