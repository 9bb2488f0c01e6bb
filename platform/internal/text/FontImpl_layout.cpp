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
};

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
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
    const float width = pass.box.size.x;
    std::size_t lineStart = 0;
    std::size_t lastBreak = kNone; // the last space after visible text on this line
    std::int32_t pen = 0;
    bool hasInk = false;
    bool skipping = false; // a line cut by its ellipsis: the rest up to the next break is dropped
    std::uint32_t previous = kBoxGlyph;

    // Ends the current line at `end`; the next one starts at `next`. True when the box is full.
    const auto closeLine = [&](std::size_t end, std::size_t next, bool ellipsis) {
        lines_.push_back({lineStart, end, false});
        if (ellipsis) {
            FitEllipsis(pass, lines_.back());
        }
        lineStart = next;
        lastBreak = kNone;
        pen = 0;
        hasInk = false;
        skipping = false;
        for (std::size_t i = lineStart; i < items_.size(); ++i) {
            pen += (i > lineStart ? items_[i].kern : 0) + items_[i].advance;
            hasInk = hasInk || !items_[i].space;
        }
        return lines_.size() >= pass.maxLines;
    };
    const auto stopFull = [&] {
        pass.truncated = true;
        if (pass.style.ellipsis) {
            FitEllipsis(pass, lines_.back());
        }
    };

    for (std::size_t offset = 0; offset < pass.text.size();) {
        const char32_t codePoint = DecodeUtf8(pass.text, offset);
        if (IsLineBreak(codePoint)) {
            if (codePoint == U'\r' && offset < pass.text.size() && pass.text[offset] == '\n') {
                ++offset;
            }
            previous = kBoxGlyph;
            if (closeLine(items_.size(), items_.size(), skipping) && offset < pass.text.size()) {
                return stopFull();
            }
            continue;
        }
        if (skipping && lines_.size() + 1 >= pass.maxLines) {
            break; // the last line is cut: nothing further can show
        }
        if (skipping) {
            continue;
        }
        if (IsInvisible(codePoint)) {
            previous = kBoxGlyph; // no kerning across it (a joiner or mark between two letters)
            continue;
        }
        const Item item = ItemFor(codePoint, previous, pass.size, pass.mayClear ? Use::Draw : Use::DrawWithoutClearing);
        previous = item.glyph;
        std::int32_t kern = items_.size() > lineStart ? item.kern : 0;
        if (!item.space && hasInk && static_cast<float>(pen + kern + item.advance) > width) {
            if (!pass.style.wrap) {
                if (pass.style.ellipsis) {
                    pass.truncated = true;
                    skipping = true;
                    continue;
                }
            } else {
                const bool atSpace = lastBreak != kNone;
                const std::size_t end = atSpace ? lastBreak : items_.size();
                if (closeLine(end, atSpace ? lastBreak + 1 : end, false)) {
                    return stopFull();
                }
                kern = items_.size() > lineStart ? item.kern : 0;
            }
        }
        items_.push_back(item);
        pen += kern + item.advance;
        if (!item.space) {
            hasInk = true;
        } else if (hasInk) {
            lastBreak = items_.size() - 1;
        }
    }
    if (items_.size() > lineStart || skipping) {
        closeLine(items_.size(), items_.size(), skipping);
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
