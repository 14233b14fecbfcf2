#pragma once
// A small JSON writer for the tool's --json output. Qt-free, so that the
// tool's text commands and their JSON form are made from the same data
// without a detour through Qt's document classes.
//
//   JsonWriter j;
//   j.beginObject();
//   j.key("inputs"); j.beginArray(); j.value("a"); j.endArray();
//   j.endObject();
//   std::cout << j.text() << "\n";

#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// text as a JSON string, quotes included: quote, backslash and control
// characters escaped, and bytes that are no UTF-8 (a port name from a
// driver, a file edited by hand) replaced by U+FFFD, so that the output is
// always well formed.
std::string jsonString(std::string_view text);

class JsonWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The name of the next member of the object being written.
    void key(std::string_view name);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(long long number);
    void value(int number) { value(static_cast<long long>(number)); }
    void value(bool flag);
    void null();
    // A member in one call.
    template <class T>
    void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }

    const std::string& text() const { return out_; }

private:
    void open(char bracket);
    void close(char bracket);
    void separate();

    std::string out_;
    // Per open object or array: whether it has an entry yet.
    std::vector<bool> hasEntry_;
    bool afterKey_ = false;
};

}  // namespace korvane::cli
