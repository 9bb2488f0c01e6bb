// The file is read in two passes: the envelope (magic, version, length, checksum) first, so that a
// foreign or damaged file is named as such, then the payload with bounds checks on every read, and
// finally each tile blob field by field. Tile blobs are handed to the path-finding library, which
// trusts them completely; the checks here are what stands between a bad file and a crash.
#include "platform/internal/navigation/NavMeshFile.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "DetourCommon.h"
#include "DetourNavMesh.h"

namespace dino {
namespace {

// The file's own numbers depend on this too, as Writer and Reader copy their raw bytes without
// swapping.
static_assert(std::endian::native == std::endian::little, "tile blobs are stored in the machine's own layout");

constexpr char kMagic[4] = {'D', 'G', 'N', 'M'};
// Magic 4, version 4, payload length 8 and checksum 4 bytes. DecodeNavMesh skips this many bytes
// to reach the payload, so it has to follow any change to the fields EncodeNavMesh writes first.
constexpr std::size_t kEnvelopeSize = 20;
// A whole map at the finest settings stays far below this; anything larger is not our file.
constexpr std::uint64_t kMaxFileBytes = 512ull * 1024 * 1024;

// Appends values back to back without padding. The type of the argument fixes how many bytes are
// written, which is why callers cast sizes to a fixed width before Put.
class Writer {
public:
    std::vector<std::byte> bytes;

    template <class T>
    void Put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* raw = reinterpret_cast<const std::byte*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    void PutBytes(std::span<const std::uint8_t> data) {
        const auto* raw = reinterpret_cast<const std::byte*>(data.data());
        bytes.insert(bytes.end(), raw, raw + data.size());
    }
};

// Cursor over bytes it does not own. A failed read returns false and leaves the position alone,
// and `at_` never passes the end, so the subtraction `data_.size() - at_` cannot wrap.
class Reader {
public:
    explicit Reader(std::span<const std::byte> data) : data_(data) {}

    template <class T>
    bool Get(T& value) {
        if (data_.size() - at_ < sizeof(T)) {
            return false;
        }
        // Copied rather than read through a cast pointer, since a value may sit at any offset, for
        // example after a blob of odd length.
        std::memcpy(&value, data_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool GetBytes(std::size_t count, std::vector<std::uint8_t>& out) {
        // Checked before the copy allocates anything, so a wrong size field fails here instead of
        // requesting up to 4 GB.
        if (data_.size() - at_ < count) {
            return false;
        }
        const auto* from = reinterpret_cast<const std::uint8_t*>(data_.data() + at_);
        out.assign(from, from + count);
        at_ += count;
        return true;
    }
    std::size_t left() const { return data_.size() - at_; }

private:
    std::span<const std::byte> data_;
    std::size_t at_ = 0;
};

// Table for the common reflected CRC-32 (polynomial 0xedb88320): entry i is the remainder after
// shifting the byte i through eight steps. Entry 128 shifts down to 1 in seven steps, and the
// eighth turns it into 0xedb88320 itself.
std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

// The order of these values is the file format: 6 floats, 3 integers and 4 floats, 52 bytes in
// all. GetSettings must read the same fields in the same order, and a change to either calls for a
// new file version.
void PutSettings(Writer& w, const NavMeshBakeSettings& s) {
    for (float f : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight}) {
        w.Put(f);
    }
    for (std::int32_t i : {s.tileSize, s.minRegionSize, s.mergeRegionSize}) {
        w.Put(i);
    }
    for (float f : {s.maxEdgeLength, s.maxEdgeError, s.detailSampleDistance, s.detailMaxError}) {
        w.Put(f);
    }
}

// Stops at the first value that does not fit, leaving the later fields at their defaults. The
// width of each read comes from the field's own type.
bool GetSettings(Reader& r, NavMeshBakeSettings& s) {
    return r.Get(s.agentRadius) && r.Get(s.agentHeight) && r.Get(s.agentMaxClimb) && r.Get(s.agentMaxSlope) &&
           r.Get(s.cellSize) && r.Get(s.cellHeight) && r.Get(s.tileSize) && r.Get(s.minRegionSize) &&
           r.Get(s.mergeRegionSize) && r.Get(s.maxEdgeLength) && r.Get(s.maxEdgeError) &&
           r.Get(s.detailSampleDistance) && r.Get(s.detailMaxError);
}

// v & (v - 1) clears the lowest set bit, so only a single-bit value gives 0: 8 & 7 is 0, but 12 &
// 11 is 8. Testing v > 0 first rules out zero and negatives.
bool IsPowerOfTwo(std::int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

bool Finite(const float* v, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

// Covers the values that describe the whole mesh. It has to pass before any tile is read, because
// the tile count and each tile's polygon count are measured against these capacities.
std::string CheckLayout(const NavMeshData& m) {
    if (std::string fault = CheckBakeSettings(m.settings); !fault.empty()) {
        return "its bake settings are invalid: " + fault;
    }
    const float origin[3] = {m.origin.x, m.origin.y, m.origin.z};
    if (!Finite(origin, 3) || !std::isfinite(m.tileWorldSize) || m.tileWorldSize <= 0.0f) {
        return "its origin or tile size is not a finite position";
    }
    // Polygon references have 22 bits for tile and polygon numbers together.
    if (!IsPowerOfTwo(m.maxTiles) || !IsPowerOfTwo(m.maxPolysPerTile) ||
        std::bit_width(static_cast<unsigned>(m.maxTiles)) + std::bit_width(static_cast<unsigned>(m.maxPolysPerTile)) >
            24) {
        // bit_width of a power of two is its exponent plus one, so a sum of 24 stands for 22 bits.
        // 16 tiles (width 5) with 262144 polygons (width 19) just fit.
        return fmt::format("its tile grid ({} tiles of {} polygons) does not fit polygon references", m.maxTiles,
                           m.maxPolysPerTile);
    }
    return {};
}

// Reads the payload in the order EncodeNavMesh wrote it and appends a tile only once its blob has
// passed. On a fault `m` keeps what was read so far; DecodeNavMesh then clears it.
std::string DecodePayload(Reader& r, NavMeshData& m) {
    std::uint32_t tileCount = 0;
    if (!GetSettings(r, m.settings) || !r.Get(m.origin.x) || !r.Get(m.origin.y) || !r.Get(m.origin.z) ||
        !r.Get(m.tileWorldSize) || !r.Get(m.maxTiles) || !r.Get(m.maxPolysPerTile) || !r.Get(tileCount)) {
        return "the payload ends inside its header";
    }
    if (std::string fault = CheckLayout(m); !fault.empty()) {
        return fault;
    }
    if (tileCount == 0 || tileCount > static_cast<std::uint32_t>(m.maxTiles)) {
        return fmt::format("it holds {} tiles, the grid has room for 1 to {}", tileCount, m.maxTiles);
    }
    for (std::uint32_t i = 0; i < tileCount; ++i) {
        NavMeshTile tile;
        std::uint32_t size = 0;
        if (!r.Get(tile.x) || !r.Get(tile.z) || !r.Get(size) || !r.GetBytes(size, tile.data)) {
            return fmt::format("the payload ends inside tile {}", i);
        }
        // Each position must come strictly after the previous one by row, then column, so
        // comparing with the last tile alone is enough to catch every repeat. After x = 5, z = 1,
        // the position x = 0, z = 2 passes and a second x = 5, z = 1 does not.
        if (!m.tiles.empty()) {
            const NavMeshTile& last = m.tiles.back();
            if (tile.z < last.z || (tile.z == last.z && tile.x <= last.x)) {
                return fmt::format("tile {} at ({}, {}) is out of order or repeated", i, tile.x, tile.z);
            }
        }
        if (std::string fault = CheckTileBlob(tile, m.maxPolysPerTile); !fault.empty()) {
            return fmt::format("tile {} at ({}, {}): {}", i, tile.x, tile.z, fault);
        }
        m.tiles.push_back(std::move(tile));
    }
    // The envelope has already matched the payload length to the file, so bytes left here mean
    // that the tile count and the content disagree.
    if (r.left() != 0) {
        return fmt::format("{} bytes follow the last tile", r.left());
    }
    return {};
}

// Section sizes of a tile blob, in the order the path-finding library lays them out.
std::size_t ExpectedBlobSize(const dtMeshHeader& h) {
    // Each section is padded to a multiple of 4 bytes, as Detour does when it builds a tile. The
    // casts to int hold only because CheckHeader has capped the counts at 2^20.
    const auto n = [](int count, std::size_t each) {
        return static_cast<std::size_t>(dtAlign4(static_cast<int>(each * static_cast<std::size_t>(count))));
    };
    // ViewBlob steps through the same sections in the same order, so a change here must be made
    // there as well.
    return n(1, sizeof(dtMeshHeader)) + n(h.vertCount, sizeof(float) * 3) + n(h.polyCount, sizeof(dtPoly)) +
           n(h.maxLinkCount, sizeof(dtLink)) + n(h.detailMeshCount, sizeof(dtPolyDetail)) +
           n(h.detailVertCount, sizeof(float) * 3) + n(h.detailTriCount, 4) + n(h.bvNodeCount, sizeof(dtBVNode)) +
           n(h.offMeshConCount, sizeof(dtOffMeshConnection));
}

// Checks the header on its own, before any pointer into the blob is formed. The later size sum and
// array walks rely on the limits set here.
std::string CheckHeader(const dtMeshHeader& h, const NavMeshTile& tile, std::int32_t maxPolysPerTile) {
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
        return "not a tile of this path-finding format";
    }
    // Detour calls the tile row y, which is z in this code.
    if (h.x != tile.x || h.y != tile.z || h.layer != 0) {
        return fmt::format("its header places it at ({}, {}, layer {})", h.x, h.y, h.layer);
    }
    // Counts are bounded first so that the size sum below cannot overflow.
    constexpr int kMaxCount = 1 << 20;
    for (int count : {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                      h.bvNodeCount, h.offMeshConCount}) {
        if (count < 0 || count > kMaxCount) {
            return "a count in its header is out of range";
        }
    }
    // Polygons store their vertex numbers in 16 bits, hence the limit of 0xffff.
    if (h.polyCount == 0 || h.polyCount > maxPolysPerTile || h.vertCount > 0xffff) {
        return fmt::format("it has {} polygons and {} vertices", h.polyCount, h.vertCount);
    }
    // CheckPolygons looks up detail meshes by polygon number, so there must be one for each
    // polygon. A binary tree with one leaf per polygon has 2n - 1 nodes, which the limit of 2n
    // covers.
    if (h.offMeshConCount != 0 || h.detailMeshCount != h.polyCount || h.bvNodeCount > h.polyCount * 2) {
        return "its header counts do not match a baked tile";
    }
    if (!Finite(h.bmin, 3) || !Finite(h.bmax, 3) || !Finite(&h.bvQuantFactor, 1)) {
        return "its bounds are not finite";
    }
    return {};
}

// Typed pointers into a tile's bytes. It owns nothing and is valid only while the tile's data
// vector stays alive and unchanged.
struct BlobView {
    const dtMeshHeader* header;
    const float* verts;
    const dtPoly* polys;
    const dtPolyDetail* detailMeshes;
    const float* detailVerts;
    const std::uint8_t* detailTris;
    const dtBVNode* bvNodes;
};

// Finds the sections by adding up the header's counts and checks nothing itself. Call it only
// after CheckHeader has passed and the blob's size equals ExpectedBlobSize, or the pointers may
// run past the end.
BlobView ViewBlob(const std::uint8_t* data) {
    const auto* h = reinterpret_cast<const dtMeshHeader*>(data);
    std::size_t at = static_cast<std::size_t>(dtAlign4(sizeof(dtMeshHeader)));
    const auto next = [&](int count, std::size_t each) {
        const std::uint8_t* p = data + at;
        at += static_cast<std::size_t>(dtAlign4(static_cast<int>(each * static_cast<std::size_t>(count))));
        return p;
    };
    BlobView v{};
    v.header = h;
    v.verts = reinterpret_cast<const float*>(next(h->vertCount, sizeof(float) * 3));
    v.polys = reinterpret_cast<const dtPoly*>(next(h->polyCount, sizeof(dtPoly)));
    // The result is dropped, but the call must stay because it moves `at` past the link section.
    // Detour fills the links itself when the tile is added to a mesh, so their stored content
    // needs no check.
    next(h->maxLinkCount, sizeof(dtLink));
    v.detailMeshes = reinterpret_cast<const dtPolyDetail*>(next(h->detailMeshCount, sizeof(dtPolyDetail)));
    v.detailVerts = reinterpret_cast<const float*>(next(h->detailVertCount, sizeof(float) * 3));
    v.detailTris = next(h->detailTriCount, 4);
    v.bvNodes = reinterpret_cast<const dtBVNode*>(next(h->bvNodeCount, sizeof(dtBVNode)));
    return v;
}

// Checks every number in a polygon that serves as an index: its corners, its neighbours, its range
// of detail vertices and triangles, and the corners of those triangles.
std::string CheckPolygons(const BlobView& v) {
    const dtMeshHeader& h = *v.header;
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = v.polys[i];
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND) {
            return fmt::format("polygon {} is malformed", i);
        }
        for (int k = 0; k < p.vertCount; ++k) {
            // 0 means no neighbour and DT_EXT_LINK marks an edge on the tile's border. Any other
            // value is a polygon number plus one, so in a tile of 10 polygons the value 10 is
            // valid and names polygon 9.
            const unsigned nei = p.neis[k];
            const bool neighbourOk = nei == 0 || (nei & DT_EXT_LINK) != 0 || nei <= static_cast<unsigned>(h.polyCount);
            if (p.verts[k] >= h.vertCount || !neighbourOk) {
                return fmt::format("polygon {} refers outside the tile", i);
            }
        }
        const dtPolyDetail& d = v.detailMeshes[i];
        // Added in 64 bits, since a base of 0xffffffff plus 1 would wrap to 0 in 32 bits and pass
        // the check.
        const std::uint64_t vertEnd = std::uint64_t{d.vertBase} + d.vertCount;
        const std::uint64_t triEnd = std::uint64_t{d.triBase} + d.triCount;
        if (vertEnd > static_cast<std::uint64_t>(h.detailVertCount) ||
            triEnd > static_cast<std::uint64_t>(h.detailTriCount)) {
            return fmt::format("the detail surface of polygon {} refers outside the tile", i);
        }
        for (unsigned t = 0; t < d.triCount; ++t) {
            // A detail triangle takes four bytes, three corner numbers and a flag byte, so
            // triangle 12 starts at byte 48.
            const std::uint8_t* tri = v.detailTris + (std::size_t{d.triBase} + t) * 4;
            for (int k = 0; k < 3; ++k) {
                // Corner numbers count the polygon's own corners first and then its extra detail
                // vertices. With 4 corners and 2 detail vertices, 0 to 5 are valid.
                if (tri[k] >= p.vertCount + d.vertCount) {
                    return fmt::format("a detail triangle of polygon {} refers outside the tile", i);
                }
            }
        }
    }
    return {};
}

std::string CheckBoundingTree(const BlobView& v) {
    const dtMeshHeader& h = *v.header;
    for (int i = 0; i < h.bvNodeCount; ++i) {
        // For an inner node the skip is the negated value: node 3 holding -4 jumps to node 7.
        // Landing exactly on bvNodeCount is allowed, as that ends the walk.
        const int index = v.bvNodes[i].i;
        // Leaves name a polygon; inner nodes give how many nodes to skip, which must stay inside.
        // Wide, so that a skip of the most negative int cannot overflow on the way to the check.
        if (index >= h.polyCount || (index < 0 && std::int64_t{i} - index > h.bvNodeCount)) {
            return fmt::format("bounding node {} refers outside the tile", i);
        }
    }
    return {};
}

// Returns a phrase without the file's name, which ReadNavMeshFile puts in front. The error_code
// overloads report file system errors through `code` instead of throwing.
std::string ReadWhole(const std::filesystem::path& path, std::vector<std::byte>& bytes) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        return std::filesystem::exists(path, code) ? "is not a regular file" : "does not exist";
    }
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
        return "cannot be read (" + code.message() + ")";
    }
    // Tested before the resize below, so an oversized file is refused without allocating memory
    // for it.
    if (size > kMaxFileBytes) {
        return fmt::format("is too large ({} bytes) to be a navigation mesh", size);
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    // Also fails if the file has become shorter since its size was taken. An empty file passes and
    // is refused by DecodeNavMesh for lacking the mark.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        bytes.clear();
        return "cannot be read";
    }
    return {};
}

} // namespace

std::uint32_t Crc32(std::span<const std::byte> bytes) {
    // Built on the first call; the language guarantees that a local static is initialised once
    // even if several threads arrive together.
    static const std::array<std::uint32_t, 256> table = MakeCrcTable();
    std::uint32_t c = 0xffffffffu;
    for (const std::byte b : bytes) {
        c = table[(c ^ static_cast<std::uint32_t>(b)) & 0xffu] ^ (c >> 8);
    }
    return c ^ 0xffffffffu;
}

// The payload is built first because its length and checksum go in front of it. Nothing is
// validated here: tiles in the wrong order are written as they are, and DecodeNavMesh will refuse
// the result.
std::vector<std::byte> EncodeNavMesh(const NavMeshData& m) {
    Writer payload;
    PutSettings(payload, m.settings);
    for (float f : {m.origin.x, m.origin.y, m.origin.z, m.tileWorldSize}) {
        payload.Put(f);
    }
    payload.Put(m.maxTiles);
    payload.Put(m.maxPolysPerTile);
    payload.Put(static_cast<std::uint32_t>(m.tiles.size()));
    for (const NavMeshTile& tile : m.tiles) {
        payload.Put(tile.x);
        payload.Put(tile.z);
        payload.Put(static_cast<std::uint32_t>(tile.data.size()));
        payload.PutBytes(tile.data);
    }
    Writer file;
    for (char c : kMagic) {
        file.Put(c);
    }
    file.Put(kNavMeshFileVersion);
    file.Put(static_cast<std::uint64_t>(payload.bytes.size()));
    file.Put(Crc32(payload.bytes));
    file.bytes.insert(file.bytes.end(), payload.bytes.begin(), payload.bytes.end());
    // A member of a local object is not moved on return by itself, so without the move the whole
    // file would be copied.
    return std::move(file.bytes);
}

NavMeshFileResult DecodeNavMesh(std::span<const std::byte> bytes, std::string_view fileName) {
    NavMeshFileResult result;
    // Drops whatever was decoded so far, so a result with an error always carries an empty mesh.
    const auto fail = [&](std::string_view fault) {
        result.navMesh = {};
        result.error = fmt::format("{}: {}", fileName, fault);
        return result;
    };
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        return fail("is not a navigation mesh file (no \"DGNM\" mark at its start)");
    }
    Reader r(bytes.subspan(4));
    std::uint32_t version = 0;
    std::uint64_t length = 0;
    std::uint32_t checksum = 0;
    if (!r.Get(version) || !r.Get(length) || !r.Get(checksum)) {
        return fail("is truncated: it ends inside its header");
    }
    // Tested before the length and checksum, so a file of another version is reported as that
    // rather than as damaged.
    if (version != kNavMeshFileVersion) {
        return fail(fmt::format("has format version {}; this build reads version {}", version, kNavMeshFileVersion));
    }
    if (length != r.left()) {
        return fail(length > r.left() ? fmt::format("is truncated: {} of {} payload bytes", r.left(), length)
                                      : fmt::format("has {} bytes after its end", r.left() - length));
    }
    const auto payload = bytes.subspan(kEnvelopeSize);
    if (Crc32(payload) != checksum) {
        return fail("is damaged: its checksum does not match its content");
    }
    Reader body(payload);
    if (std::string fault = DecodePayload(body, result.navMesh); !fault.empty()) {
        return fail(fault);
    }
    return result;
}

NavMeshFileResult ReadNavMeshFile(const std::string& path) {
    std::vector<std::byte> bytes;
    if (std::string fault = ReadWhole(path, bytes); !fault.empty()) {
        NavMeshFileResult result;
        result.error = path + ": " + fault;
        return result;
    }
    return DecodeNavMesh(bytes, path);
}

// Writes a temporary file next to the target and then renames it over the target. A failed write
// thus leaves the existing file untouched, and using the same directory avoids a rename across
// file systems.
std::string WriteNavMeshFile(const std::string& path, const NavMeshData& navMesh) {
    const std::vector<std::byte> bytes = EncodeNavMesh(navMesh);
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return temporary + ": cannot be created";
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Pushes out buffered bytes now, so that an error such as a full disk shows in the stream
        // state tested next instead of being lost in the destructor.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return temporary + ": could not be written";
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (code) {
        // Copied first, because the remove below reuses `code` and would overwrite the reason for
        // the failed rename.
        const std::string reason = code.message();
        std::filesystem::remove(temporary, code);
        return path + ": cannot be replaced (" + reason + ")";
    }
    return {};
}

// Each step makes the next one possible: enough bytes for a header, then sane counts, then an
// exact total size, and only then pointers into the sections and a check of their content.
std::string CheckTileBlob(const NavMeshTile& tile, std::int32_t maxPolysPerTile) {
    if (tile.data.size() < sizeof(dtMeshHeader)) {
        return "its data is shorter than a tile header";
    }
    dtMeshHeader header;
    std::memcpy(&header, tile.data.data(), sizeof(header));
    if (std::string fault = CheckHeader(header, tile, maxPolysPerTile); !fault.empty()) {
        return fault;
    }
    // Requiring the exact size keeps every section that ViewBlob points to inside the data, and
    // also rules out stray bytes at the end.
    if (ExpectedBlobSize(header) != tile.data.size()) {
        return fmt::format("it holds {} bytes, its header describes {}", tile.data.size(), ExpectedBlobSize(header));
    }
    const BlobView view = ViewBlob(tile.data.data());
    if (!Finite(view.verts, static_cast<std::size_t>(header.vertCount) * 3) ||
        !Finite(view.detailVerts, static_cast<std::size_t>(header.detailVertCount) * 3)) {
        return "a vertex is not a finite position";
    }
    if (std::string fault = CheckPolygons(view); !fault.empty()) {
        return fault;
    }
    return CheckBoundingTree(view);
}

} // namespace dino
