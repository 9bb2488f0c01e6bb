// Lay-out in two steps: break the text into lines (greedy, at the last space that fits, or inside
// a word too long for the box), stopping as soon as the box has no room for another line, then
// place each line's glyphs. Every character is handled a bounded number of times (a word carried
// to the next line is measured once more), so even a huge text costs time in proportion to what
// is read, and reading stops where the box is full. Pen positions are whole pixels and the
// line origins are rounded, so glyph quads land on the pixel grid and sample the atlas 1:1.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/internal/text/CharacterClasses.h"
#include "platform/internal/text/FontImpl.h"
#include "platform/internal/text/Utf8.h"

namespace dino::text {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

} // namespace

/// The line being filled.
struct FontImpl::OpenLine {
    std::size_t start = 0;
    std::size_t lastBreak = kNone; // the last space after visible text on this line
    std::int32_t pen = 0;
    bool hasInk = false;
    bool skipping = false; // cut by its ellipsis: the rest up to the next line break is dropped
    std::uint32_t previous = kBoxGlyph;
};

struct FontImpl::Pass {
    std::string_view text;
    ScreenRect box;
    TextStyle style;
    std::int32_t size = 0;
    bool mayClear = true;
    LineMetrics metrics;
    std::int32_t lineStep = 0;
    std::size_t maxLines = 1;
    bool truncated = false;
    OpenLine line;
};

namespace {

// Room a box needs beyond a line's height before it counts as too short (rounding slack).
constexpr float kFitSlack = 0.5f;

bool Finite(const ScreenRect& box) {
    return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.size.x) &&
           std::isfinite(box.size.y);
}

std::size_t LinesThatFit(float boxHeight, const LineMetrics& metrics, std::int32_t lineStep) {
    const double room = static_cast<double>(boxHeight) + kFitSlack - (metrics.ascender - metrics.descender);
    if (room <= 0.0) {
        return 1; // a box shorter than one line still shows one
    }
    return 1 + static_cast<std::size_t>(std::min(room / lineStep, 1.0e9));
}

} // namespace

void FontImpl::Layout(std::string_view utf8, const ScreenRect& box, const TextStyle& style, TextLayout& out) {
    const std::int32_t size = RasterSize(style.pixelSize);
    const std::uint32_t generation = cache_.page().generation();
    LayOutOnce(utf8, box, style, size, true, out);
    if (cache_.page().generation() != generation) {
        // The atlas was full and started over part-way: what was placed before that is void.
        LayOutOnce(utf8, box, style, size, false, out);
    }
}

void FontImpl::LayOutOnce(std::string_view utf8, const ScreenRect& box, const TextStyle& style, std::int32_t size,
                          bool mayClear, TextLayout& out) {
    out.glyphs.clear();
    out.size = {};
    out.lines = 0;
    out.truncated = false;
    if (size == 0 || !Finite(box) || utf8.empty()) {
        return;
    }
    Pass pass;
    pass.text = utf8;
    pass.box = box;
    pass.style = style;
    pass.size = size;
    pass.mayClear = mayClear;
    pass.box.size.x = std::max(0.0f, box.size.x);
    pass.metrics = Lines(size);
    const float spacing =
        std::isfinite(style.lineSpacing) && style.lineSpacing > 0.0f ? std::min(style.lineSpacing, 100.0f) : 1.0f;
    pass.lineStep = std::max(1, static_cast<std::int32_t>(std::lround(pass.metrics.height * spacing)));
    pass.maxLines = LinesThatFit(box.size.y, pass.metrics, pass.lineStep);
    BreakLines(pass);
    Emit(pass, out);
}

void FontImpl::BreakLines(Pass& pass) {
    items_.clear();
    lines_.clear();
    pass.line = {};
    for (std::size_t offset = 0; offset < pass.text.size();) {
        const char32_t codePoint = DecodeUtf8(pass.text, offset);
        if (IsLineBreak(codePoint)) {
            if (codePoint == U'\r' && offset < pass.text.size() && pass.text[offset] == '\n') {
                ++offset;
            }
            pass.line.previous = kBoxGlyph;
            if (CloseLine(pass, items_.size(), items_.size(), pass.line.skipping) && offset < pass.text.size()) {
                return StopFull(pass);
            }
        } else if (pass.line.skipping && lines_.size() + 1 >= pass.maxLines) {
            break; // the last line is cut: nothing further can show
        } else if (pass.line.skipping) {
            continue;
        } else if (IsInvisible(codePoint)) {
            pass.line.previous = kBoxGlyph; // no kerning across it (a joiner or mark between two letters)
        } else if (!Append(pass, codePoint)) {
            return StopFull(pass);
        }
    }
    if (items_.size() > pass.line.start || pass.line.skipping) {
        CloseLine(pass, items_.size(), items_.size(), pass.line.skipping);
    }
}

bool FontImpl::Append(Pass& pass, char32_t codePoint) {
    OpenLine& line = pass.line;
    const Item item =
        ItemFor(codePoint, line.previous, pass.size, pass.mayClear ? Use::Draw : Use::DrawWithoutClearing);
    line.previous = item.glyph;
    std::int32_t kern = items_.size() > line.start ? item.kern : 0;
    const bool overflows =
        !item.space && line.hasInk && static_cast<float>(line.pen + kern + item.advance) > pass.box.size.x;
    if (overflows && !pass.style.wrap && pass.style.ellipsis) {
        pass.truncated = true;
        line.skipping = true;
        return true;
    }
    if (overflows && pass.style.wrap) {
        const bool atSpace = line.lastBreak != kNone;
        const std::size_t end = atSpace ? line.lastBreak : items_.size();
        if (CloseLine(pass, end, atSpace ? line.lastBreak + 1 : end, false)) {
            return false;
        }
        kern = items_.size() > line.start ? item.kern : 0;
    }
    items_.push_back(item);
    line.pen += kern + item.advance;
    if (!item.space) {
        line.hasInk = true;
    } else if (line.hasInk) {
        line.lastBreak = items_.size() - 1;
    }
    return true;
}

bool FontImpl::CloseLine(Pass& pass, std::size_t end, std::size_t next, bool ellipsis) {
    lines_.push_back({pass.line.start, end, false});
    if (ellipsis) {
        FitEllipsis(pass, lines_.back());
    }
    OpenLine& line = pass.line;
    line = {next, kNone, 0, false, false, line.previous};
    // The word carried over (if any) is measured again from the start of its new line.
    for (std::size_t i = line.start; i < items_.size(); ++i) {
        line.pen += (i > line.start ? items_[i].kern : 0) + items_[i].advance;
        line.hasInk = line.hasInk || !items_[i].space;
    }
    return lines_.size() >= pass.maxLines;
}

void FontImpl::StopFull(Pass& pass) {
    pass.truncated = true;
    if (pass.style.ellipsis) {
        FitEllipsis(pass, lines_.back());
    }
}

void FontImpl::FitEllipsis(Pass& pass, Line& line) {
    line.ellipsis = true;
    const std::int32_t room = static_cast<std::int32_t>(std::floor(pass.box.size.x)) - EllipsisWidth(pass.size);
    // Pen position after each character, so dropping characters from the end costs nothing.
    std::int32_t pen = 0;
    std::size_t fits = line.begin;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        pen += (i > line.begin ? items_[i].kern : 0) + items_[i].advance;
        if (pen > room) {
            break;
        }
        fits = i + 1;
    }
    line.end = fits;
    while (line.end > line.begin && items_[line.end - 1].space) {
        --line.end;
    }
}

std::int32_t FontImpl::InkWidth(std::size_t begin, std::size_t end) const {
    std::int32_t pen = 0;
    std::int32_t ink = 0;
    for (std::size_t i = begin; i < end; ++i) {
        pen += (i > begin ? items_[i].kern : 0) + items_[i].advance;
        ink = items_[i].space ? ink : pen;
    }
    return ink;
}

void FontImpl::Emit(const Pass& pass, TextLayout& out) {
    if (lines_.empty()) {
        return;
    }
    const std::int32_t count = static_cast<std::int32_t>(lines_.size());
    const LineMetrics& metrics = pass.metrics;
    const float blockHeight = static_cast<float>((count - 1) * pass.lineStep + metrics.ascender - metrics.descender);
    const float top = pass.box.min.y + pass.box.size.y;
    float firstBaseline = top - static_cast<float>(metrics.ascender);
    if (pass.style.verticalAlign == TextVerticalAlign::Middle) {
        firstBaseline -= (pass.box.size.y - blockHeight) * 0.5f;
    } else if (pass.style.verticalAlign == TextVerticalAlign::Bottom) {
        firstBaseline -= pass.box.size.y - blockHeight;
    }
    firstBaseline = std::round(firstBaseline);

    const std::int32_t ellipsisWidth = EllipsisWidth(pass.size);
    std::int32_t widest = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const Line& line = lines_[static_cast<std::size_t>(i)];
        const std::int32_t width = InkWidth(line.begin, line.end) + (line.ellipsis ? ellipsisWidth : 0);
        float x = pass.box.min.x;
        if (pass.style.align == TextAlign::Center) {
            x += (pass.box.size.x - static_cast<float>(width)) * 0.5f;
        } else if (pass.style.align == TextAlign::Right) {
            x += pass.box.size.x - static_cast<float>(width);
        }
        EmitLine(pass, line, {std::round(x), firstBaseline - static_cast<float>(i * pass.lineStep)}, out);
        widest = std::max(widest, width);
    }
    out.size = {static_cast<float>(widest), blockHeight};
    out.lines = count;
    out.truncated = pass.truncated;
}

std::int32_t FontImpl::EmitLine(const Pass& pass, const Line& line, Vector2 origin, TextLayout& out) {
    std::int32_t pen = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        const Item& item = items_[i];
        pen += i > line.begin ? item.kern : 0;
        if (!item.space) {
            EmitGlyph(item.glyph, pass, origin, pen, out);
        }
        pen += item.advance;
    }
    if (!line.ellipsis) {
        return pen;
    }
    if (ellipsisGlyph_ != kBoxGlyph) {
        EmitGlyph(ellipsisGlyph_, pass, origin, pen, out);
        return pen + cache_.Measured(ellipsisGlyph_, pass.size).metrics.advance;
    }
    for (std::int32_t dot = 0; dot < 3; ++dot) {
        EmitGlyph(periodGlyph_, pass, origin, pen, out);
        pen += cache_.Measured(periodGlyph_, pass.size).metrics.advance;
    }
    return pen;
}

void FontImpl::EmitGlyph(std::uint32_t glyph, const Pass& pass, Vector2 origin, std::int32_t pen, TextLayout& out) {
    const CachedGlyph& drawn = cache_.Drawn(glyph, pass.size, pass.mayClear);
    const GlyphMetrics& m = drawn.metrics;
    if (m.width <= 0 || m.height <= 0) {
        return;
    }
    const float left = origin.x + static_cast<float>(pen + m.left);
    const float top = origin.y + static_cast<float>(m.top);
    const float u = static_cast<float>(drawn.slot.x);
    const float v = static_cast<float>(drawn.slot.y);
    out.glyphs.push_back({{left, top - static_cast<float>(m.height)},
                          {left + static_cast<float>(m.width), top},
                          {u, v},
                          {u + static_cast<float>(m.width), v + static_cast<float>(m.height)}});
}

} // namespace dino::text
