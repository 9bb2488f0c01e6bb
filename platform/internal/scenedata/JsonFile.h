#pragma once
// Reading scene-data files into JSON trees safely, and the message format every scene-data
// problem uses: "<file>: <JSON path>: <what is wrong>".

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dino::scenedata {

using Json = nlohmann::json;

/// Appends the problems of one file to a caller's list.
class Problems {
public:
    Problems(std::string file, std::vector<std::string>& out) : file_(std::move(file)), out_(out) {}

    const std::string& file() const { return file_; }
    /// Problems added through this object or by anything else that appends to the same list.
    std::size_t count() const { return out_.size() - start_; }
    std::vector<std::string>& out() { return out_; }

    /// A problem at a JSON path ("" is the top level of the file).
    void Add(const std::string& path, const std::string& fault);
    /// A problem with the file as a whole.
    void AddFile(const std::string& fault);

private:
    std::string file_;
    std::vector<std::string>& out_;
    std::size_t start_ = out_.size();
};

/// "parent.key", or "key" at the top level.
std::string ChildPath(const std::string& parent, std::string_view key);
/// "parent[index]".
std::string IndexPath(const std::string& parent, std::size_t index);
/// What a value is, for messages: "a string", "an integer", "null" ...
const char* KindName(const Json& value);
/// `text` in double quotes, for messages.
std::string Quoted(std::string_view text);

/// Where the pre-scan found the nesting too deep, or line 0 when it is within the limit.
struct DepthScan {
    int line = 0;
    int column = 0;
};
/// Finds the first array or object opened deeper than `maxDepth`, counting brackets outside
/// strings only. Linear, no allocation: safe on hostile input.
DepthScan ScanDepth(std::string_view text, int maxDepth);

/// Parses `text` into `out`. Refuses, with one problem each, nesting past the depth limit,
/// malformed JSON (with line and column) and keys given twice in one object.
bool ParseJsonText(std::string_view text, Json& out, Problems& problems);
/// Reads and parses a file; refuses missing files and files over the size limit before
/// reading them whole.
bool ReadJsonFile(const std::filesystem::path& path, Json& out, Problems& problems);

} // namespace dino::scenedata
