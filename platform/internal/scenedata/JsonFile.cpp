// The tree is built through the parser's event interface rather than its own tree builder, so
// that a parse error comes back as a value (the engine does not throw) and a key given twice in
// one object is caught instead of silently keeping the last one. The depth pre-scan runs first
// because destroying or walking a tree recurses once per level.
#include "platform/internal/scenedata/JsonFile.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/SceneLoader.h"
#include "platform/internal/core/JsonNesting.h"

namespace dino::scenedata {

// With file "scenes/Game.json" and path "objects[2].tag" the entry starts "scenes/Game.json:
// objects[2].tag: "; an empty path reads "top level", so the three-part format holds there too.
void Problems::Add(const std::string& path, const std::string& fault) {
    out_.push_back(file_ + ": " + (path.empty() ? std::string("top level") : path) + ": " + fault);
}

void Problems::AddFile(const std::string& fault) {
    out_.push_back(file_ + ": " + fault);
}

std::string ChildPath(const std::string& parent, std::string_view key) {
    return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

std::string IndexPath(const std::string& parent, std::size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

// Signed and unsigned integers share one wording, because the parser's choice between them depends
// on the sign alone. A value written 2.0 is stored as a float and is called "a number".
const char* KindName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "an integer";
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "an unsupported value";
    }
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

DepthScan ScanDepth(std::string_view text, int maxDepth) {
    const std::optional<std::size_t> at = FirstTooDeep(text, maxDepth);
    if (!at) {
        return {};
    }
    const std::string_view before = text.substr(0, *at);
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const auto line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    return {line, static_cast<int>(*at - lineStart) + 1};
}

namespace {

// Builds the tree from parser events. stack_ points at the containers still open, innermost last,
// and segments_ holds the path piece of each, so the two must grow and shrink together. key_
// carries the latest object key until its value arrives. A callback that returns false ends the
// parse.
class TreeBuilder final : public nlohmann::json_sax<Json> {
public:
    TreeBuilder(std::string_view text, Json& root, Problems& problems)
        : text_(text), root_(root), problems_(problems) {}

    bool null() override { return Put(Json(nullptr)); }
    bool boolean(bool value) override { return Put(Json(value)); }
    bool number_integer(number_integer_t value) override { return Put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Put(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return Put(Json(value)); }
    bool string(string_t& value) override { return Put(Json(std::move(value))); }
    // JSON text has no binary values; the override exists because the interface demands it.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& key) override {
        // Keys arrive only inside an object, so the stack is not empty here. A duplicate is
        // recorded but parsing goes on, which lets one run report several; ParseJsonText refuses
        // the text afterwards because the problem count rose.
        if (stack_.back()->contains(key)) {
            problems_.Add(CurrentPath(), "duplicate key " + Quoted(key));
        }
        key_ = std::move(key);
        return true;
    }

    // Ends the parse after adding one problem in either of two forms: the parser's own text from
    // "at line " on, or a position worked out from the byte count.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        // Syntax errors read "[json.exception.parse_error.101] parse error at line L, column C:
        // ..."; others (a number too large) carry no position, so it is worked out here.
        std::string what = error.what();
        // The text quotes the bytes it stopped at, which may be the broken ones: keep the message itself clean.
        for (char& c : what) {
            c = static_cast<unsigned char>(c) >= 0x80 || c == '\0' ? '?' : c;
        }
        // A number of thousands of digits is quoted whole; the message stays one readable line.
        constexpr std::size_t kMaxMessage = 240;
        // Cutting by bytes cannot split a multi-byte character, as the loop above has already
        // replaced the bytes outside ASCII.
        if (what.size() > kMaxMessage) {
            what = what.substr(0, kMaxMessage) + "...";
        }
        const std::size_t at = what.find("at line ");
        if (at != std::string::npos) {
            problems_.AddFile("malformed JSON " + what.substr(at));
            return false;
        }
        // The position counts the bytes consumed, so the column is that of the last one read: with
        // end 7 and the last line break at offset 4, the line starts at 5 and the column is 2. The
        // clamp keeps the range for the count inside the text.
        const std::size_t end = std::min(position, text_.size());
        const std::size_t lineStart = text_.rfind('\n', end == 0 ? 0 : end - 1);
        const auto line = 1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(end), '\n');
        const std::size_t column = end - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
        // Drops the "[json.exception...] " prefix when there is one, leaving the readable reason.
        const std::size_t reason = what.find("] ");
        problems_.AddFile("malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(column) +
                          ": " + (reason == std::string::npos ? what : what.substr(reason + 2)));
        return false;
    }

private:
    // Stores a value where the parse currently stands: as the root, at the end of the open array,
    // or under key_ in the open object. The returned pointer is the stored place, which Open needs
    // in order to fill a container after inserting it.
    Json* Insert(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // Creates the member, or reuses the existing one when the key is a duplicate, in which
        // case the later value replaces the earlier.
        Json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }

    bool Put(Json value) {
        Insert(std::move(value));
        return true;
    }

    bool Open(Json container) {
        std::string segment;
        if (!stack_.empty()) {
            const Json& parent = *stack_.back();
            // Must be worked out before the insert, while the array's size still equals the new
            // element's index: with two elements present, the container becomes "[2]".
            segment = parent.is_array() ? "[" + std::to_string(parent.size()) + "]" : key_;
        }
        // Children are only added to the innermost open container, so these pointers stay valid.
        stack_.push_back(Insert(std::move(container)));
        // The root adds an empty segment, so that Close can pop both stacks alike.
        segments_.push_back(std::move(segment));
        return true;
    }

    bool Close() {
        stack_.pop_back();
        segments_.pop_back();
        return true;
    }

    // Joins the segments of the open containers: "", "objects", "[2]" and "transform" give
    // "objects[2].transform". Index segments attach without a dot, and the root's empty one is
    // skipped.
    std::string CurrentPath() const {
        std::string path;
        for (const std::string& segment : segments_) {
            if (segment.empty()) {
                continue;
            }
            path = segment.front() == '[' ? path + segment : ChildPath(path, segment);
        }
        return path;
    }

    std::string_view text_;
    Json& root_;
    Problems& problems_;
    std::vector<Json*> stack_;
    std::vector<std::string> segments_;
    std::string key_;
};

} // namespace

bool ParseJsonText(std::string_view text, Json& out, Problems& problems) {
    const DepthScan scan = ScanDepth(text, kMaxSceneFileDepth);
    if (scan.line != 0) {
        problems.AddFile("nested deeper than " + std::to_string(kMaxSceneFileDepth) + " levels at line " +
                         std::to_string(scan.line) + ", column " + std::to_string(scan.column));
        return false;
    }
    // The list may already hold problems, so success is judged by whether the count rose, not by
    // whether it is zero. This is what catches duplicate keys, which leave the parse itself
    // successful.
    const std::size_t before = problems.count();
    Json tree;
    TreeBuilder builder(text, tree, problems);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    if (!parsed || problems.count() != before) {
        return false;
    }
    // The caller's value is replaced only here, so a refused text leaves it untouched.
    out = std::move(tree);
    return true;
}

bool ReadJsonFile(const std::filesystem::path& path, Json& out, Problems& problems) {
    std::error_code error;
    // The overloads taking an error code are used so that file system failures do not throw.
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        problems.AddFile("file not found");
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        problems.AddFile("not a regular file");
        return false;
    }
    // Returns false so that both size checks can report and refuse in one statement.
    const auto tooLarge = [&](std::uintmax_t size) {
        problems.AddFile("file is " + std::to_string(size) + " bytes; the limit is " +
                         std::to_string(kMaxSceneFileBytes / (1024u * 1024u)) + " MiB");
        return false;
    };
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A failed size query does not refuse the file; the check after reading still enforces the
    // limit.
    if (!error && size > kMaxSceneFileBytes) {
        return tooLarge(size);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problems.AddFile("cannot be read");
        return false;
    }
    // Read in pieces and stop one piece past the limit, in case the file grew since it was measured.
    std::string text;
    text.reserve(static_cast<std::size_t>(error ? 0 : size));
    char piece[64 * 1024];
    while (file && text.size() <= kMaxSceneFileBytes) {
        // The last read usually comes up short and turns the stream false, yet gcount still tells
        // how many bytes arrived, so they are appended before the loop tests the stream again.
        file.read(piece, sizeof(piece));
        text.append(piece, static_cast<std::size_t>(file.gcount()));
    }
    // Reaching the end sets the fail and end bits but not the bad bit, so this singles out real
    // read errors.
    if (file.bad()) {
        problems.AddFile("cannot be read");
        return false;
    }
    if (text.size() > kMaxSceneFileBytes) {
        return tooLarge(text.size());
    }
    return ParseJsonText(text, out, problems);
}

} // namespace dino::scenedata
