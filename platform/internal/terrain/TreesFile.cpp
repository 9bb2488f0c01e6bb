/*
 * Turns a set of placed trees into JSON text and back, and moves that text to and from disk.
 * Writing builds the text by hand with fixed decimals and one instance per line. Reading runs from
 * the file's bytes through the nesting scan and the syntax pass to CheckDocument, which fills the
 * result field by field. One Checker travels through the read functions and holds the fault they
 * share; a false result stops the && chains. Prototypes have to be read before instances, because
 * their count bounds each instance's index. Rotation is in degrees in the text and in radians in
 * memory.
 */
#include "platform/TerrainFiles.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/internal/core/JsonNesting.h"
#include "platform/internal/terrain/FileBytes.h"

// The text is checked in three passes so that no fault can throw or recurse without bound: a scan
// of the nesting depth, a syntax pass that only records the first error, and the walk over the
// parsed document that checks every value and keeps the first fault with its JSON path.

namespace dino {
namespace {

using Json = nlohmann::json;

// Enforced by ReadTreesFile alone; ParseTrees applies no length limit of its own.
constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;
// The deepest accepted layout uses four levels: the root object, the instances array, one
// instance, and its position or color array.
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxPrototypes = 64;
constexpr std::size_t kMaxInstances = 100000;
constexpr double kPi = 3.14159265358979323846;

// ---- writing ----

void AppendFixed(std::string& out, double value, int decimals) {
    // Large enough for the largest float in fixed notation: a sign, 39 digits, the point and 6
    // decimals make 47 characters.
    std::array<char, 64> buffer{};
    // Adding 0.0 turns a negative zero into zero, so it never prints as "-0.000".
    const auto [end, code] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value + 0.0, std::chars_format::fixed, decimals);
    // On failure the range is empty, so nothing is appended.
    out.append(buffer.data(), code == std::errc() ? end : buffer.data());
}

void AppendNumbers(std::string& out, std::initializer_list<float> values, int decimals) {
    out += '[';
    bool first = true;
    for (const float value : values) {
        out += first ? "" : ", ";
        AppendFixed(out, value, decimals);
        first = false;
    }
    out += ']';
}

// Degrees in 0..360, the range the reader accepts.
double RotationDegrees(float radians) {
    // fmod keeps the sign of its first operand: 450 becomes 90, while -90 stays -90 and the next
    // line turns it into 270. An angle just under a full turn can print as 360.000, which the
    // reader's inclusive upper bound accepts.
    const double degrees = std::fmod(static_cast<double>(radians) * (180.0 / kPi), 360.0);
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

// Positions get six decimals because the reader limits them to 0..1: three decimals would leave
// only 1001 distinct values per axis.
void AppendInstance(std::string& out, const TreeInstance& tree) {
    out += "    {\"position\": ";
    AppendNumbers(out, {tree.position.x, tree.position.y, tree.position.z}, 6);
    out += ", \"prototype\": " + std::to_string(tree.prototypeIndex) + ", \"widthScale\": ";
    AppendFixed(out, tree.widthScale, 3);
    out += ", \"heightScale\": ";
    AppendFixed(out, tree.heightScale, 3);
    out += ", \"rotation\": ";
    AppendFixed(out, RotationDegrees(tree.rotation), 3);
    out += ", \"color\": ";
    AppendNumbers(out, {tree.color.r, tree.color.g, tree.color.b, tree.color.a}, 3);
    out += '}';
}

// ---- reading ----

// Finds the first syntax error with its position, without letting the parser throw.
class SyntaxCheck final : public nlohmann::json_sax<Json> {
public:
    std::string fault;

    // Each of these handlers returns true, which tells the parser to go on; nothing is stored, so
    // this pass builds no document.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false ends the parse, so the fault is the first error in the text.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        fault = "is not valid JSON at byte " + std::to_string(position) + " (" + error.what() + ")";
        return false;
    }
};

std::string SyntaxFault(std::string_view text) {
    SyntaxCheck check;
    // The fallback keeps a failed parse from returning an empty string, which ParseTrees takes as
    // success.
    if (!Json::sax_parse(text, &check) && check.fault.empty()) {
        check.fault = "is not valid JSON";
    }
    return check.fault;
}

// Without a precision, to_chars writes the shortest text that reads back as the same value, so a
// limit shows as 0.001 or 360 without padding digits.
std::string NumberText(double value) {
    std::array<char, 32> buffer{};
    const auto [end, code] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), code == std::errc() ? end : buffer.data());
}

// What a wrong value was, for messages. Strings and containers are named by type only: they may be
// long, and dumping a string could fail on its encoding.
std::string Found(const Json& node) {
    return node.is_number() ? node.dump() : std::string(node.type_name());
}

// Walks a parsed document, keeping the first fault with its JSON path.
class Checker {
public:
    bool Failed() const { return !fault_.empty(); }
    const std::string& Fault() const { return fault_; }

    // Returns false in every case, so a check can report and fail in one return statement. Later
    // faults are dropped, and an empty path stands for the document root.
    bool Fail(const std::string& path, const std::string& problem) {
        if (fault_.empty()) {
            fault_ = (path.empty() ? std::string("/") : path) + ": " + problem;
        }
        return false;
    }

    // The result points into the parsed document and is valid only as long as that lives. The
    // value's type is left for the caller to check.
    const Json* Member(const Json& object, const std::string& path, const char* key) {
        const auto it = object.find(key);
        if (it == object.end()) {
            Fail(path, std::string("missing \"") + key + "\"");
            return nullptr;
        }
        return &*it;
    }

    // Both callers run this before they look for missing members, so a misspelt "widthscale" is
    // reported as an unknown field and not as a missing "widthScale".
    bool OnlyKeys(const Json& object, const std::string& path, const std::set<std::string>& allowed) {
        for (const auto& [key, value] : object.items()) {
            if (!allowed.contains(key)) {
                return Fail(path + "/" + key, "unknown field");
            }
        }
        return true;
    }

    // Both bounds are inclusive. Once the node is known to be a number, out is written before the
    // range test, so it holds the rejected value when the result is false.
    bool Number(const Json& node, const std::string& path, double low, double high, double& out) {
        if (!node.is_number()) {
            return Fail(path, "expected a number, found " + Found(node));
        }
        out = node.get<double>();
        if (!std::isfinite(out) || out < low || out > high) {
            return Fail(path, "expected a number from " + NumberText(low) + " to " + NumberText(high) + ", found " +
                                  node.dump());
        }
        return true;
    }

    // The range is tested on the double, before narrowing, so rounding to float cannot make a
    // value on the boundary fail. out is overwritten even when the result is false.
    bool Number(const Json& node, const std::string& path, double low, double high, float& out) {
        double value = 0.0;
        const bool valid = Number(node, path, low, high, value);
        out = static_cast<float>(value);
        return valid;
    }

    // A number written with a decimal point is stored as a float, so 3.0 is refused although its
    // value is whole. high must not be negative, because it is cast to unsigned below.
    bool Integer(const Json& node, const std::string& path, std::int64_t low, std::int64_t high, std::int64_t& out) {
        const std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        if (!node.is_number_integer()) {
            return Fail(path, "expected " + range + ", found " + Found(node));
        }
        // Tested before the signed conversion, which would wrap: 18446744073709551615 would come
        // out as -1.
        if (node.is_number_unsigned() && node.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
            return Fail(path, "expected " + range + ", found " + node.dump());
        }
        out = node.get<std::int64_t>();
        if (out < low || out > high) {
            return Fail(path, "expected " + range + ", found " + node.dump());
        }
        return true;
    }

    /// Reads an array of exactly `count` numbers in low..high.
    bool Numbers(const Json& node, const std::string& path, double low, double high, std::span<float> out) {
        // The expected length comes from the span, and matching it here keeps node[i] below inside
        // the array.
        if (!node.is_array() || node.size() != out.size()) {
            return Fail(path, "expected an array of " + std::to_string(out.size()) + " numbers");
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (!Number(node[i], path + "/" + std::to_string(i), low, high, out[i])) {
                return false;
            }
        }
        return true;
    }

    bool Array(const Json& node, const std::string& path, std::size_t minCount, std::size_t maxCount) {
        if (!node.is_array()) {
            return Fail(path, "expected an array, found " + Found(node));
        }
        if (node.size() < minCount || node.size() > maxCount) {
            return Fail(path, "expected " + std::to_string(minCount) + " to " + std::to_string(maxCount) +
                                  " entries, found " + std::to_string(node.size()));
        }
        return true;
    }

private:
    std::string fault_;
};

// out changes only after all three numbers have passed.
bool ReadVector(Checker& check, const Json& node, const std::string& path, double low, double high, Vector3& out) {
    std::array<float, 3> values{};
    if (!check.Numbers(node, path, low, high, values)) {
        return false;
    }
    out = {values[0], values[1], values[2]};
    return true;
}

bool ReadHeader(Checker& check, const Json& root, TreesFileData& out) {
    std::int64_t version = 0;
    std::int64_t seed = 0;
    const Json* node = check.Member(root, "", "version");
    if (!node || !check.Integer(*node, "/version", 0, INT32_MAX, version)) {
        return false;
    }
    // Settled before the other values are read, so a file of another version is reported as such
    // and not by a fault in its seed or sizes.
    if (version != kTreesFileVersion) {
        return check.Fail("/version", "format version " + std::to_string(version) + ", this build reads version " +
                                          std::to_string(kTreesFileVersion));
    }
    node = check.Member(root, "", "seed");
    if (!node || !check.Integer(*node, "/seed", 0, UINT32_MAX, seed)) {
        return false;
    }
    // The check above limits seed to 0..4294967295, so the narrowing loses nothing.
    out.seed = static_cast<std::uint32_t>(seed);
    node = check.Member(root, "", "terrainSize");
    // The lower bound is the smallest positive value that FormatTrees can print with its three
    // decimals.
    return node && ReadVector(check, *node, "/terrainSize", 0.001, 100000.0, out.terrainSize);
}

// At least one name is required. Names keep their file order, duplicates included, because an
// instance refers to its prototype by position in this list.
bool ReadPrototypes(Checker& check, const Json& root, TreesFileData& out) {
    const Json* node = check.Member(root, "", "prototypes");
    if (!node || !check.Array(*node, "/prototypes", 1, kMaxPrototypes)) {
        return false;
    }
    for (std::size_t i = 0; i < node->size(); ++i) {
        const Json& name = (*node)[i];
        // The type test comes first because get_ref throws on a node that is not a string.
        if (!name.is_string() || name.get_ref<const std::string&>().empty()) {
            return check.Fail("/prototypes/" + std::to_string(i), "expected a prototype name");
        }
        out.prototypes.push_back(name.get<std::string>());
    }
    return true;
}

// All four keys must exist: operator[] on a const Json has undefined behaviour for an absent key.
// Rotation and color are assigned even after a failure; ParseTrees then discards the data.
bool ReadLook(Checker& check, const Json& node, const std::string& path, TreeInstance& tree) {
    double degrees = 0.0;
    std::array<float, 4> color{};
    const bool valid = check.Number(node["widthScale"], path + "/widthScale", 0.001, 100.0, tree.widthScale) &&
                       check.Number(node["heightScale"], path + "/heightScale", 0.001, 100.0, tree.heightScale) &&
                       check.Number(node["rotation"], path + "/rotation", 0.0, 360.0, degrees) &&
                       check.Numbers(node["color"], path + "/color", 0.0, 1.0, color);
    // 90 degrees in the text becomes about 1.5708 radians.
    tree.rotation = static_cast<float>(degrees * (kPi / 180.0));
    tree.color = {color[0], color[1], color[2], color[3]};
    return valid;
}

bool ReadInstance(Checker& check, const Json& node, const std::string& path, std::size_t prototypeCount,
                  TreeInstance& tree) {
    if (!node.is_object()) {
        return check.Fail(path, "expected an object, found " + Found(node));
    }
    // Static, so the set is built once and not again for each of up to 100000 instances.
    static const std::set<std::string> kFields = {"position",    "prototype", "widthScale",
                                                  "heightScale", "rotation",  "color"};
    if (!check.OnlyKeys(node, path, kFields)) {
        return false;
    }
    // The returned pointers are ignored because only a recorded fault matters here. The set
    // iterates in sorted order, so an instance lacking both "rotation" and "color" is reported for
    // "color". Passing this loop is what permits the node["..."] lookups below and in ReadLook.
    for (const std::string& field : kFields) {
        check.Member(node, path, field.c_str());
    }
    if (check.Failed()) {
        return false;
    }
    std::int64_t index = 0;
    // With three prototypes the index may be 0, 1 or 2. ReadPrototypes has ensured at least one,
    // so the upper bound is never negative.
    const bool valid = ReadVector(check, node["position"], path + "/position", 0.0, 1.0, tree.position) &&
                       check.Integer(node["prototype"], path + "/prototype", 0,
                                     static_cast<std::int64_t>(prototypeCount) - 1, index) &&
                       ReadLook(check, node, path, tree);
    tree.prototypeIndex = static_cast<std::int32_t>(index);
    return valid;
}

bool ReadInstances(Checker& check, const Json& root, TreesFileData& out) {
    const Json* node = check.Member(root, "", "instances");
    if (!node || !check.Array(*node, "/instances", 0, kMaxInstances)) {
        return false;
    }
    // The count has already been capped, which bounds this allocation; the elements are then
    // filled in place.
    out.instances.resize(node->size());
    for (std::size_t i = 0; i < node->size(); ++i) {
        if (!ReadInstance(check, (*node)[i], "/instances/" + std::to_string(i), out.prototypes.size(),
                          out.instances[i])) {
            return false;
        }
    }
    return true;
}

// An empty string means the document is valid. On a fault, out may be left partly filled.
std::string CheckDocument(const Json& root, TreesFileData& out) {
    Checker check;
    if (!root.is_object()) {
        check.Fail("", "expected an object, found " + Found(root));
        return check.Fault();
    }
    // && evaluates left to right and stops at the first false, which fixes the order in which
    // faults are found.
    const bool valid = check.OnlyKeys(root, "", {"version", "seed", "terrainSize", "prototypes", "instances"}) &&
                       ReadHeader(check, root, out) && ReadPrototypes(check, root, out) &&
                       ReadInstances(check, root, out);
    return valid ? std::string() : check.Fault();
}

} // namespace

std::string FormatTrees(const TreesFileData& trees) {
    std::string out = "{\n  \"version\": " + std::to_string(kTreesFileVersion) +
                      ",\n  \"seed\": " + std::to_string(trees.seed) + ",\n  \"terrainSize\": ";
    AppendNumbers(out, {trees.terrainSize.x, trees.terrainSize.y, trees.terrainSize.z}, 3);
    out += ",\n  \"prototypes\": [";
    for (std::size_t i = 0; i < trees.prototypes.size(); ++i) {
        // dump adds the quotes and escapes the name. The replace handler puts U+FFFD in place of
        // invalid UTF-8, where the default handler would throw.
        out += (i == 0 ? "" : ", ") + Json(trees.prototypes[i]).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    out += "],\n  \"instances\": [\n";
    for (std::size_t i = 0; i < trees.instances.size(); ++i) {
        AppendInstance(out, trees.instances[i]);
        // JSON allows no comma after the last entry. With no instances the loop is skipped and an
        // empty array remains.
        out += i + 1 < trees.instances.size() ? ",\n" : "\n";
    }
    out += "  ]\n}\n";
    return out;
}

TreesFileResult ParseTrees(std::string_view text, std::string_view fileName) {
    TreesFileResult result;
    const std::string prefix = std::string(fileName) + ": ";
    // nlohmann's parser recurses per nesting level; refuse absurd nesting before it sees the text.
    if (FirstTooDeep(text, kMaxDepth)) {
        result.error = prefix + "is nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return result;
    }
    if (std::string fault = SyntaxFault(text); !fault.empty()) {
        result.error = prefix + fault;
        return result;
    }
    // With exceptions switched off, a failure would yield a discarded value, which CheckDocument
    // refuses because it is not an object.
    const Json root = Json::parse(text, nullptr, false);
    if (std::string fault = CheckDocument(root, result.trees); !fault.empty()) {
        // The walk may have stored a header or some instances before the fault, so the caller gets
        // either a whole document or an empty one with an error.
        result.trees = TreesFileData{};
        result.error = prefix + fault;
    }
    return result;
}

TreesFileResult ReadTreesFile(const std::string& path) {
    const detail::FileBytes file = detail::ReadFileBytes(path, kMaxFileBytes);
    if (!file.error.empty()) {
        TreesFileResult result;
        result.error = path + ": " + file.error;
        return result;
    }
    // The view refers to file.bytes, which stays alive until ParseTrees has returned its own
    // copies.
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    return ParseTrees(text, path);
}

std::string WriteTreesFile(const std::string& path, const TreesFileData& trees) {
    const std::string text = FormatTrees(trees);
    return detail::WriteFileBytes(path, std::as_bytes(std::span(text)));
}

} // namespace dino
