#include "engine/sdl/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <utility>

#include <SDL_image.h>

#include "engine/director.h"
#include "engine/edit_box.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/progress.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/table_view.h"
#include "engine/utf8.h"
#include "engine/sdl/card.h"
#include "engine/sdl/font_faces.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/text.h"

namespace engine::sdl {
namespace {

constexpr float kAxisEpsilon = 1e-4f;
constexpr float kMaxTriangleSide = 128;  // output pixels: the software renderer's safe size
// Texts not drawn for this many frames are let go once the cache is this big.
constexpr size_t kTextCacheSoftLimit = 512;
constexpr uint64_t kTextIdleFrames = 120;
constexpr float kEditPadding = 6;
// Pictures are read ahead of use until a frame's drawing has taken this long (and one more).
constexpr auto kReadAheadUntil = std::chrono::milliseconds(6);

// Mirroring and half turns keep b and c at zero and count as aligned, with negative a or d; a
// quarter turn does not.
bool axisAligned(const Affine& m) { return std::fabs(m.b) < kAxisEpsilon && std::fabs(m.c) < kAxisEpsilon; }

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{};
    // Boxes that do not meet give zero width and height, which callers test for instead of a
    // separate flag.
    if (!SDL_IntersectRect(&a, &b, &out)) out = {a.x, a.y, 0, 0};
    return out;
}

SDL_FPoint toPoint(const Affine& m, float x, float y) {
    Vec2 p = m.apply({x, y});
    return {p.x, p.y};
}

// Both values are 0 to 255, so the product fits easily; 255 leaves the other unchanged and 128
// with 128 gives 64.
uint8_t mulAlpha(unsigned a, unsigned b) { return static_cast<uint8_t>(a * b / 255); }

// Edges rounded to whole pixels, so that pictures side by side meet without a gap or an overlap
// (the software renderer would cut each rectangle's position and size on its own).
SDL_FRect snapped(float x0, float y0, float x1, float y1) {
    // Edges may come in swapped, as a mirrored picture passes them. Pictures from 10.4 to 20.5 and
    // from 20.5 to 30.2 become 10 to 21 and 21 to 30, sharing the edge at 21.
    float l = std::round(std::min(x0, x1)), r = std::round(std::max(x0, x1));
    float t = std::round(std::min(y0, y1)), b = std::round(std::max(y0, y1));
    return {l, t, r - l, b - t};
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer)
    : r_(renderer), fonts_(FontSet::shared()), pictures_(renderer, *fonts_) {}

SceneRenderer::~SceneRenderer() {
    for (auto& [k, e] : texts_) SDL_DestroyTexture(e.tex.tex);
    for (auto& [k, g] : groups_) SDL_DestroyTexture(g.tex.tex);
    if (transitionTarget_) SDL_DestroyTexture(transitionTarget_);
}

// --- Frame -------------------------------------------------------------------------------------

void SceneRenderer::drawFrame() {
    const auto start = std::chrono::steady_clock::now();
    ++frame_;
    SDL_GetRendererOutputSize(r_, &outW_, &outH_);
    setClip(false, {});
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    Director& d = Director::shared();
    if (d.isInTransition() && d.transitionOutgoing() && d.getRunningScene())
        drawTransition();
    else if (Scene* s = d.getRunningScene())
        drawTree(s);
    setClip(false, {});
    pictures_.readAhead(start + kReadAheadUntil - std::chrono::steady_clock::now(), frame_);
    trimCaches();
}

void SceneRenderer::drawTransition() {
    Director& d = Director::shared();
    Scene* in = d.getRunningScene();
    Scene* out = d.transitionOutgoing();
    // The formulas below rely on 0 to 1; a value beyond it would push the slide past its end or
    // give an alpha outside a byte.
    float p = std::clamp(d.transitionProgress(), 0.0f, 1.0f);
    float w = d.getWinSize().width;
    switch (d.transitionKind()) {
        case TransitionKind::SlideInRight:
            // The new scene pushes the old one out to the left.
            drawTree(out, {-w * p, 0});
            // The scenes stay edge to edge: with a width of 1280 and p at 0.25 the old one starts
            // at -320 and the new one at 960.
            drawTree(in, {w * (1 - p), 0});
            return;
        case TransitionKind::Fade: {
            // Through black: the old scene darkens for the first half, the new one lightens.
            drawTree(p < 0.5f ? out : in);
            // Darkness rises to 1 at p = 0.5, where the scenes are swapped under full black, and
            // falls again; p at 0.25 or 0.75 gives half.
            float dark = p < 0.5f ? p * 2 : (1 - p) * 2;
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r_, 0, 0, 0, static_cast<uint8_t>(std::lround(dark * 255)));
            // drawTree leaves the clip of its last node in place, which would confine the black to
            // that node's box.
            setClip(false, {});
            SDL_RenderFillRect(r_, nullptr);
            return;
        }
        case TransitionKind::FadeTopRight: {
            // Tiles of the old scene fade out, those nearest the top right first.
            if (!transitionTarget_) {
                // Made at the first such transition and kept for later ones, until the destructor
                // frees it.
                transitionTarget_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                                      outW_, outH_);
                if (transitionTarget_) SDL_SetTextureBlendMode(transitionTarget_, SDL_BLENDMODE_BLEND);
            }
            // Without a usable render target the effect is dropped and the new scene simply
            // appears.
            if (!transitionTarget_ || SDL_SetRenderTarget(r_, transitionTarget_) != 0) {
                drawTree(in);
                return;
            }
            setClip(false, {});
            // An opaque background makes the tiles cover the new scene even where the old one drew
            // nothing; their fading then comes from the alpha modulation alone.
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
            SDL_RenderClear(r_);
            drawTree(out);
            // SDL brings back the output's own clip when the target changes. Turning it off first
            // keeps clipOn_ in agreement, otherwise setClip could skip a call that is needed.
            setClip(false, {});
            SDL_SetRenderTarget(r_, nullptr);
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
            SDL_RenderClear(r_);
            drawTree(in);
            setClip(false, {});
            constexpr int kCols = 16, kRows = 10;
            for (int row = 0; row < kRows; ++row)
                for (int col = 0; col < kCols; ++col) {
                    // 0 for the tile at the top right and 1 for the one at the bottom left; the
                    // column and the row count equally.
                    float dist = (static_cast<float>(kCols - 1 - col) / (kCols - 1) + static_cast<float>(row) / (kRows - 1)) / 2;
                    // A tile starts fading at dist / 2 and takes half the transition. At p = 0.25
                    // the top right tile is half gone; the bottom left one starts at 0.5 and ends
                    // at 1.
                    float gone = std::clamp((p - dist * 0.5f) / 0.5f, 0.0f, 1.0f);
                    if (gone >= 1) continue;
                    // Multiplying before dividing makes neighbours share their edges and cover the
                    // whole output. A width of 1290 gives a first tile from 0 to 80 and a second
                    // from 80 to 161.
                    SDL_Rect tile{col * outW_ / kCols, row * outH_ / kRows, (col + 1) * outW_ / kCols - col * outW_ / kCols,
                                  (row + 1) * outH_ / kRows - row * outH_ / kRows};
                    SDL_SetTextureAlphaMod(transitionTarget_, static_cast<uint8_t>(std::lround((1 - gone) * 255)));
                    SDL_RenderCopy(r_, transitionTarget_, &tile, &tile);
                }
            return;
        }
        case TransitionKind::None:
            break;
    }
    drawTree(in);
}

void SceneRenderer::drawTree(Node* root, Vec2 offset, uint8_t alpha) {
    if (!root) return;
    if (outW_ == 0) SDL_GetRendererOutputSize(r_, &outW_, &outH_);
    Size design = Director::shared().getWinSize();
    float sx = design.width > 0 ? static_cast<float>(outW_) / design.width : 1;
    float sy = design.height > 0 ? static_cast<float>(outH_) / design.height : 1;
    // Engine points (y up) to output pixels (y down).
    base_ = {sx, 0, 0, -sy, offset.x * sx, (design.height - offset.y) * sy};
    root_ = root;
    alpha_ = alpha;
    infos_.clear();
    order_ = Director::nodesInDrawOrder(root, true);
    findGroups();
    for (Node* n : order_) {
        Node* group = nullptr;
        if (!inGroup_.empty())
            if (auto it = inGroup_.find(n); it != inGroup_.end()) group = it->second;
        const NodeInfo& info = infoFor(group ? group : n);
        if (info.clipped && (info.clip.w <= 0 || info.clip.h <= 0)) continue;
        // A group draws where its first node would, once.
        if (group && std::find(groupsDrawn_.begin(), groupsDrawn_.end(), group) != groupsDrawn_.end()) continue;
        setClip(info.clipped, info.clip);
        if (group) {
            groupsDrawn_.push_back(group);
            drawGroup(group);
        } else {
            drawNode(n, info);
        }
    }
    root_ = nullptr;
}

const SceneRenderer::NodeInfo& SceneRenderer::infoFor(Node* n) {
    // Parents are worked out on demand and remembered, so nodes can be asked for in any order
    // without repeating the work up the tree.
    if (auto it = infos_.find(n); it != infos_.end()) return it->second;
    NodeInfo info;
    Node* parent = n == root_ ? nullptr : n->getParent();
    if (parent) {
        const NodeInfo& p = infoFor(parent);
        info.screen = p.screen * n->nodeToParentTransform();
        // A node is cut by what its ancestors impose. Its own clipping goes into the child fields,
        // so a scroll view does not clip itself.
        info.clipped = p.childClipped;
        info.clip = p.childClip;
    } else {
        info.screen = base_ * n->nodeToParentTransform();
    }
    info.childClipped = info.clipped;
    info.childClip = info.clip;
    if (auto* sv = dynamic_cast<ScrollView*>(n); sv && sv->isClippingToBounds()) {
        Size s = sv->getContentSize();
        SDL_Rect box = screenBox({0, 0, s.width, s.height}, info.screen);
        // Nested scroll views narrow the area: a child shows only where all the boxes around it
        // overlap.
        info.childClip = info.childClipped ? intersect(info.childClip, box) : box;
        info.childClipped = true;
    }
    return infos_.emplace(n, info).first->second;
}

void SceneRenderer::setClip(bool on, const SDL_Rect& r) {
    // SDL is called only on a change. Setting the clip directly on the renderer would leave
    // clipOn_ and clip_ out of date and make a later call here return too early.
    if (on == clipOn_ && (!on || SDL_RectEquals(&r, &clip_))) return;
    clipOn_ = on;
    clip_ = r;
    SDL_RenderSetClipRect(r_, on ? &r : nullptr);
}

SDL_Rect SceneRenderer::screenBox(const Rect& local, const Affine& m) const {
    Rect b = m.applyToRect(local);
    // Rounded outwards, so that a partly covered pixel at the border stays inside: 10.3 to 20.6
    // becomes 10 to 21.
    int x0 = static_cast<int>(std::floor(b.minX())), y0 = static_cast<int>(std::floor(b.minY()));
    int x1 = static_cast<int>(std::ceil(b.maxX())), y1 = static_cast<int>(std::ceil(b.maxY()));
    return {x0, y0, x1 - x0, y1 - y0};
}

void SceneRenderer::drawNode(Node* n, const NodeInfo& info) {
    // displayedOpacity is combined with the opacity the whole tree is drawn at.
    uint8_t alpha = mulAlpha(n->displayedOpacity(), alpha_);
    if (alpha == 0) return;
    Color3B c = n->getColor();
    SDL_Color mod{c.r, c.g, c.b, alpha};
    const Affine& m = info.screen;
    // The first matching cast wins, so a class derived from another one in this chain has to be
    // tested before its base. Nodes of other kinds draw nothing themselves.
    if (auto* p = dynamic_cast<ProgressBar*>(n)) drawProgress(p, m, mod);
    else if (auto* s9 = dynamic_cast<Scale9Sprite*>(n)) drawScale9(s9, m, mod);
    else if (auto* s = dynamic_cast<Sprite*>(n)) drawSprite(s, m, mod);
    else if (auto* l = dynamic_cast<Label*>(n)) drawLabel(l, m, mod);
    else if (auto* b = dynamic_cast<BitmapLabel*>(n)) drawBitmapLabel(b, m, mod);
    else if (auto* lc = dynamic_cast<LayerColor*>(n)) {
        Size cs = lc->getContentSize();
        drawColorRect({0, 0, cs.width, cs.height}, m, mod);
    } else if (auto* e = dynamic_cast<EditBox*>(n)) drawEditBox(e, info, alpha);
}

// --- Pictures ----------------------------------------------------------------------------------

const SceneRenderer::Tex* SceneRenderer::pictureFor(Texture* t) { return pictures_.forTexture(t, frame_); }

const SceneRenderer::Tex* SceneRenderer::fileTexture(const std::string& path) { return pictures_.forFile(path, frame_); }

void SceneRenderer::drawQuad(const Tex& t, SDL_FRect src, const Rect& local, const Affine& m, SDL_Color mod,
                             bool flipX, bool flipY) {
    if (local.size.width <= 0 || local.size.height <= 0 || src.w <= 0 || src.h <= 0) return;
    if (flipX) src.x = static_cast<float>(t.w) - src.x - src.w;
    if (flipY) src.y = static_cast<float>(t.h) - src.y - src.h;
    SDL_SetTextureColorMod(t.tex, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(t.tex, mod.a);
    const bool copy = std::exchange(copyNextQuad_, false);
    SDL_SetTextureBlendMode(t.tex, !copy && (t.alpha || mod.a < 255) ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (axisAligned(m)) {
        float x0 = m.a * local.minX() + m.tx, x1 = m.a * local.maxX() + m.tx;
        float y0 = m.d * local.maxY() + m.ty, y1 = m.d * local.minY() + m.ty;  // top, bottom of the picture
        SDL_FRect dst = snapped(x0, y0, x1, y1);
        if (dst.w <= 0 || dst.h <= 0 || dst.x >= static_cast<float>(outW_) || dst.y >= static_cast<float>(outH_) ||
            dst.x + dst.w <= 0 || dst.y + dst.h <= 0)
            return;
        int flip = ((x1 < x0) != flipX ? SDL_FLIP_HORIZONTAL : 0) | ((y1 < y0) != flipY ? SDL_FLIP_VERTICAL : 0);
        SDL_Rect s{static_cast<int>(std::lround(src.x)), static_cast<int>(std::lround(src.y)),
                   std::max(1, static_cast<int>(std::lround(src.w))), std::max(1, static_cast<int>(std::lround(src.h)))};
        if (flip == 0) SDL_RenderCopyF(r_, t.tex, &s, &dst);
        else SDL_RenderCopyExF(r_, t.tex, &s, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // Turned and scaled alike on both axes (no shear, no mirror): the renderer's rotating copy,
    // much faster in software than two textured triangles.
    const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    if (std::fabs(m.a * m.c + m.b * m.d) < kAxisEpsilon * sx * sy && m.a * m.d - m.b * m.c < 0) {
        const SDL_FPoint mid = toPoint(m, local.midX(), local.midY());
        const float w = local.size.width * sx, h = local.size.height * sy;
        const SDL_FRect dst{mid.x - w / 2, mid.y - h / 2, w, h};
        const SDL_Rect s{static_cast<int>(std::lround(src.x)), static_cast<int>(std::lround(src.y)),
                         std::max(1, static_cast<int>(std::lround(src.w))),
                         std::max(1, static_cast<int>(std::lround(src.h)))};
        const double degrees = std::atan2(m.b, m.a) * 180 / std::numbers::pi;
        const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(r_, t.tex, &s, &dst, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    float u0 = src.x / static_cast<float>(t.w), u1 = (src.x + src.w) / static_cast<float>(t.w);
    float v0 = src.y / static_cast<float>(t.h), v1 = (src.y + src.h) / static_cast<float>(t.h);
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    drawGrid(t.tex, local, m, mod, {u0, v0}, {u1, v1});
}

void SceneRenderer::drawGrid(SDL_Texture* tex, const Rect& local, const Affine& m, SDL_Color c, SDL_FPoint uvTopLeft,
                             SDL_FPoint uvBottomRight) {
    // SDL's software renderer overflows on big triangles (a picture turning across the whole
    // screen reads far past its end): the quad goes as a grid of cells of a bounded size.
    const SDL_FPoint topLeft = toPoint(m, local.minX(), local.maxY());
    const SDL_FPoint topRight = toPoint(m, local.maxX(), local.maxY());
    const SDL_FPoint bottomLeft = toPoint(m, local.minX(), local.minY());
    const auto cells = [](SDL_FPoint a, SDL_FPoint b) {
        return std::clamp(static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / kMaxTriangleSide)), 1, 64);
    };
    const int across = cells(topLeft, topRight), down = cells(topLeft, bottomLeft);
    std::vector<SDL_Vertex> v;
    v.reserve(static_cast<size_t>((across + 1) * (down + 1)));
    for (int j = 0; j <= down; ++j)
        for (int i = 0; i <= across; ++i) {
            const float fx = static_cast<float>(i) / static_cast<float>(across);
            const float fy = static_cast<float>(j) / static_cast<float>(down);
            v.push_back({toPoint(m, local.minX() + fx * local.size.width, local.maxY() - fy * local.size.height), c,
                         {uvTopLeft.x + fx * (uvBottomRight.x - uvTopLeft.x),
                          uvTopLeft.y + fy * (uvBottomRight.y - uvTopLeft.y)}});
        }
    std::vector<int> idx;
    idx.reserve(static_cast<size_t>(6 * across * down));
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i) {
            const int a = j * (across + 1) + i, b = a + 1, d = a + across + 1, e = d + 1;
            idx.insert(idx.end(), {a, b, e, a, e, d});
        }
    SDL_RenderGeometry(r_, tex, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void SceneRenderer::drawColorRect(const Rect& local, const Affine& m, SDL_Color c) {
    if (local.size.width <= 0 || local.size.height <= 0) return;
    SDL_SetRenderDrawBlendMode(r_, c.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    if (axisAligned(m)) {
        Rect b = m.applyToRect(local);
        SDL_FRect dst = snapped(b.minX(), b.minY(), b.maxX(), b.maxY());
        SDL_RenderFillRectF(r_, &dst);
        return;
    }
    drawGrid(nullptr, local, m, c, {0, 0}, {0, 0});
}

void SceneRenderer::drawSprite(Sprite* s, const Affine& m, SDL_Color mod) {
    const Tex* t = pictureFor(s->getTexture());
    if (!t) return;
    Size cs = s->getContentSize();
    // The whole texture is stretched over the content size, whatever its size in pixels.
    drawQuad(*t, {0, 0, static_cast<float>(t->w), static_cast<float>(t->h)}, {0, 0, cs.width, cs.height}, m, mod,
             s->isFlippedX(), s->isFlippedY());
}

void SceneRenderer::drawScale9(Scale9Sprite* s, const Affine& m, SDL_Color mod) {
    const Tex* t = pictureFor(s->getTexture());
    if (!t) return;
    Size cs = s->getContentSize();
    float tw = static_cast<float>(t->w), th = static_cast<float>(t->h);
    Rect caps = s->capInsets();
    // No insets: the middle third stretches.
    if (caps.size.width <= 0 || caps.size.height <= 0) caps = {tw / 3, th / 3, tw / 3, th / 3};
    // The clamps keep the borders within the texture, so no slice gets a negative size. Without
    // insets a texture 90 wide gives left and right 30 each.
    float left = std::clamp(caps.minX(), 0.0f, tw), right = std::clamp(tw - caps.maxX(), 0.0f, tw - left);
    float top = std::clamp(caps.minY(), 0.0f, th), bottom = std::clamp(th - caps.maxY(), 0.0f, th - top);
    // Corners shrink together when the box is smaller than they are.
    float kx = left + right > cs.width && left + right > 0 ? cs.width / (left + right) : 1;
    // Borders of 30 and 30 in a box 40 wide are scaled by 40 / 60 to 20 each, which leaves the
    // middle no width, and drawQuad skips it.
    float ky = top + bottom > cs.height && top + bottom > 0 ? cs.height / (top + bottom) : 1;
    float srcX[4] = {0, left, tw - right, tw}, srcY[4] = {0, top, th - bottom, th};
    float dstX[4] = {0, left * kx, cs.width - right * kx, cs.width};
    float dstY[4] = {cs.height, cs.height - top * ky, bottom * ky, 0};  // y up, from the top
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            SDL_FRect src{srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]};
            // dstY falls from row to row, so the lower edge of a slice is the next entry.
            // Neighbours use the same numbers for a shared edge and therefore round to the same
            // pixel.
            Rect local{dstX[col], dstY[row + 1], dstX[col + 1] - dstX[col], dstY[row] - dstY[row + 1]};
            drawQuad(*t, src, local, m, mod);
        }
}

void SceneRenderer::drawProgress(ProgressBar* p, const Affine& m, SDL_Color mod) {
    const Tex* t = pictureFor(p->getTexture());
    if (!t) return;
    Size cs = p->getContentSize();
    if (cs.width <= 0 || cs.height <= 0) return;
    // Texels per content unit, needed because the bar may be shown at another size than its
    // picture.
    float kx = static_cast<float>(t->w) / cs.width, ky = static_cast<float>(t->h) / cs.height;
    if (p->getType() == ProgressBar::Type::Bar) {
        Rect f = p->filledRect();
        // The source is measured from the top and the filled part from the bottom. With content
        // 200 x 20, a texture 400 x 40 and the left half filled, the source is 0, 0, 200, 40, so
        // the picture is uncovered and not squeezed.
        drawQuad(*t, {f.minX() * kx, (cs.height - f.maxY()) * ky, f.size.width * kx, f.size.height * ky}, f, m, mod,
                 p->isFlippedX(), p->isFlippedY());
        return;
    }
    float sweep = std::min(p->filledAngle(), 360.0f);
    if (sweep <= 0) return;
    // A fan from the centre clockwise from twelve o'clock, through the corners it passes.
    float cx = cs.width / 2, cy = cs.height / 2;
    std::vector<float> angles;
    for (float a = 0; a < sweep; a += 6) angles.push_back(a);
    // Taking x before y in atan2 measures clockwise from twelve. Without these points a triangle
    // would cut across the corner. A square has them at 45, 135, 225 and 315 degrees; a sweep of
    // 100 takes in the first.
    for (float corner : {std::atan2(cx, cy), std::atan2(cx, -cy), std::atan2(-cx, -cy), std::atan2(-cx, cy)}) {
        float deg = corner * 180.0f / std::numbers::pi_v<float>;
        if (deg < 0) deg += 360;
        if (deg < sweep) angles.push_back(deg);
    }
    // The end is added exactly, since the steps of 6 stop short of it: for 100 the last step is
    // 96.
    angles.push_back(sweep);
    std::sort(angles.begin(), angles.end());
    auto vertex = [&](float x, float y) {
        return SDL_Vertex{toPoint(m, x, y), mod, {x / cs.width, (cs.height - y) / cs.height}};
    };
    std::vector<SDL_Vertex> v{vertex(cx, cy)};
    for (float deg : angles) {
        float rad = deg * std::numbers::pi_v<float> / 180.0f;
        float dx = std::sin(rad), dy = std::cos(rad);
        float reach = std::min(std::fabs(dx) > 1e-6f ? cx / std::fabs(dx) : 1e9f, std::fabs(dy) > 1e-6f ? cy / std::fabs(dy) : 1e9f);
        v.push_back(vertex(cx + dx * reach, cy + dy * reach));
    }
    std::vector<int> idx;
    // Vertex 0 is the centre, shared by the triangles between neighbouring rim points, which is
    // why the angles had to be sorted.
    for (size_t i = 1; i + 1 < v.size(); ++i) idx.insert(idx.end(), {0, static_cast<int>(i), static_cast<int>(i + 1)});
    SDL_SetTextureColorMod(t->tex, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(t->tex, mod.a);
    SDL_SetTextureBlendMode(t->tex, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r_, t->tex, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

// --- Text --------------------------------------------------------------------------------------

const SceneRenderer::TextEntry* SceneRenderer::textFor(const std::string& text, const std::string& font, float size,
                                                       float maxWidth, float boxHeight, float lineFit,
                                                       TextHAlign align, const Affine& m) {
    if (text.empty() || !(size > 0)) return nullptr;
    // Set at the size it covers on the output, so that it is sharp whatever the scale.
    float texelsPerUnit = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    int pixels = std::clamp(static_cast<int>(std::lround(size * texelsPerUnit)), 1, kMaxFontPixels);
    std::string path = FontFaces::pathFor(font);
    std::string key = path;
    key += '\x1f';
    key += std::to_string(size) + '\x1f' + std::to_string(maxWidth) + '\x1f' + std::to_string(boxHeight) + '\x1f' +
           std::to_string(lineFit) + '\x1f' + std::to_string(pixels) + '\x1f' +
           std::to_string(static_cast<int>(align)) + '\x1f' + text;
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.used = frame_;
        return it->second.tex.tex ? &it->second : nullptr;
    }
    TextEntry e;
    e.used = frame_;
    if (maxWidth > 0 || lineFit > 0) {
        const TtfTextMetrics real(fonts_);
        const float fitted = maxWidth > 0 ? fitFontSize(real, text, font, size, {maxWidth, boxHeight})
                                          : fitLineSize(real, text, font, size, lineFit);
        if (fitted < size) {
            pixels = std::clamp(static_cast<int>(std::lround(fitted * texelsPerUnit)), 1, kMaxFontPixels);
            size = fitted;
        }
    }
    TextLayout layout;
    TTF_Font* f = fonts_->font(path, pixels);
    if (!f) f = fonts_->font(FontFaces::boldPath(), pixels);
    if (f && layoutText(*fonts_, path, text, size, maxWidth, layout) && !layout.lines.empty()) {
        int skip = TTF_FontLineSkip(f);
        std::vector<SDL_Surface*> lines;
        std::vector<int> widths;
        int bw = 1;
        for (const auto& l : layout.lines) {
            std::string utf = utf8::encode(l);
            SDL_Surface* s = utf.empty() ? nullptr : TTF_RenderUTF8_Blended(f, utf.c_str(), SDL_Color{255, 255, 255, 255});
            int w = 0;
            if (!utf.empty()) TTF_SizeUTF8(f, utf.c_str(), &w, nullptr);
            lines.push_back(s);
            widths.push_back(w);
            bw = std::max({bw, w, s ? s->w : 0});
        }
        int bh = std::max(1, skip * static_cast<int>(lines.size()));
        SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, bw, bh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (block) {
            SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, 255, 255, 255, 0));
            for (size_t i = 0; i < lines.size(); ++i) {
                if (!lines[i]) continue;
                int x = align == TextHAlign::Left ? 0 : align == TextHAlign::Center ? (bw - widths[i]) / 2 : bw - widths[i];
                SDL_Rect dst{x, static_cast<int>(i) * skip, lines[i]->w, lines[i]->h};
                SDL_SetSurfaceBlendMode(lines[i], SDL_BLENDMODE_NONE);
                SDL_BlitSurface(lines[i], nullptr, block, &dst);
            }
            e.tex = makeDrawTexture(r_, block);
        }
        for (auto* s : lines) SDL_FreeSurface(s);
        e.extent = layout.extent;
        e.lineHeight = layout.lineHeight;
        // The block covers the measured lines: texel rows map to the label's line height.
        e.unit = skip > 0 ? layout.lineHeight / static_cast<float>(skip) : size / static_cast<float>(pixels);
    }
    auto& slot = texts_[key] = e;
    return slot.tex.tex ? &slot : nullptr;
}

void SceneRenderer::drawTextInBox(const TextEntry& e, const Affine& m, Size box, TextHAlign h, TextVAlign v,
                                  SDL_Color mod) {
    float x = h == TextHAlign::Left ? 0 : h == TextHAlign::Center ? (box.width - e.extent.width) / 2 : box.width - e.extent.width;
    // The upper edge of the text, with y up: text 40 high centred in a box of 100 has its top at
    // 70 and its bottom at 30.
    float top = v == TextVAlign::Top ? box.height
                : v == TextVAlign::Center ? (box.height + e.extent.height) / 2
                                          : e.extent.height;
    // The size drawn may differ a little from the measured extent, since the font is set at a
    // whole pixel size.
    float w = static_cast<float>(e.tex.w) * e.unit, hgt = static_cast<float>(e.tex.h) * e.unit;
    // Centred and right-aligned blocks keep their alignment if the texels came out wider.
    if (h == TextHAlign::Center) x -= (w - e.extent.width) / 2;
    else if (h == TextHAlign::Right) x -= w - e.extent.width;
    drawQuad(e.tex, {0, 0, static_cast<float>(e.tex.w), static_cast<float>(e.tex.h)}, {x, top - hgt, w, hgt}, m, mod);
}

void SceneRenderer::drawLabel(Label* l, const Affine& m, SDL_Color mod) {
    const Size dims = l->getDimensions();
    // A label without a box keeps within its measured width.
    const TextEntry* e = textFor(l->getString(), l->getFontName(), l->fittedFontSize(), dims.width, dims.height,
                                 dims.width > 0 ? 0 : l->getContentSize().width, l->getHorizontalAlignment(), m);
    if (!e) return;
    // Without a box the content is the text as measured, maybe with other metrics: the real text
    // goes in its middle, where the label is placed.
    if (dims.width > 0) drawTextInBox(*e, m, l->getContentSize(), l->getHorizontalAlignment(), l->getVerticalAlignment(), mod);
    else drawTextInBox(*e, m, l->getContentSize(), TextHAlign::Center, TextVAlign::Center, mod);
}

void SceneRenderer::drawBitmapLabel(BitmapLabel* l, const Affine& m, SDL_Color mod) {
    BitmapFont* font = l->font();
    Size cs = l->getContentSize();
    if (!font) {
        const float wrap = l->wrapWidth();
        const float lineFit = wrap > 0 ? 0 : l->getFitWidth() > 0 ? l->getFitWidth() : cs.width;
        const TextEntry* e = textFor(l->getString(), l->fontFile(), BitmapLabel::kFallbackFontSize * l->glyphScale(),
                                     wrap, 0, lineFit, l->getAlignment(), m);
        // Without a width the box is the text as measured, maybe with other metrics: the real
        // text goes in its middle, where the label is placed.
        const TextHAlign inBox = l->getWidth() > 0 ? l->getAlignment() : TextHAlign::Center;
        if (e) drawTextInBox(*e, m, cs, inBox, TextVAlign::Center, mod);
        return;
    }
    std::string full = FileUtils::shared().fullPathForFilename(l->fontFile());
    std::filesystem::path dir = std::filesystem::path(full).parent_path();
    float lh = font->lineHeight();
    // Glyphs in the font's own units, the whole set smaller where a word had to fit the width.
    const float k = l->glyphScale();
    const Affine glyphs = m * Affine{k, 0, 0, k, 0, 0};
    cs = {cs.width / k, cs.height / k};
    float top = cs.height;
    for (const auto& line : l->lines()) {
        std::u32string chars = utf8::decode(line);
        float width = lineWidth(chars, [font](char32_t p, char32_t c) { return font->advance(p, c); });
        float pen = l->getAlignment() == TextHAlign::Left     ? 0
                    : l->getAlignment() == TextHAlign::Center ? (cs.width - width) / 2
                                                              : cs.width - width;
        char32_t prev = 0;
        for (char32_t c : chars) {
            if (const BitmapFont::Glyph* g = font->glyph(c)) {
                pen += prev ? static_cast<float>(font->kerning(prev, c)) : 0;
                size_t page = static_cast<size_t>(std::max(0, g->page));
                if (page < font->pages().size() && g->width > 0 && g->height > 0) {
                    if (const Tex* t = fileTexture((dir / font->pages()[page]).string())) {
                        float gx = pen + static_cast<float>(g->xoffset), gy = top - static_cast<float>(g->yoffset);
                        drawQuad(*t, {static_cast<float>(g->x), static_cast<float>(g->y), static_cast<float>(g->width),
                                      static_cast<float>(g->height)},
                                 {gx, gy - static_cast<float>(g->height), static_cast<float>(g->width),
                                  static_cast<float>(g->height)},
                                 glyphs, mod);
                    }
                }
                pen += static_cast<float>(g->xadvance);
            }
            prev = c;
        }
        top -= lh;
    }
}

void SceneRenderer::drawEditBox(EditBox* e, const NodeInfo& info, uint8_t alpha) {
    Size cs = e->getContentSize();
    SDL_Rect box = screenBox({0, 0, cs.width, cs.height}, info.screen);
    if (info.clipped) box = intersect(box, info.clip);
    if (box.w <= 0 || box.h <= 0) return;
    bool placeholder = e->isShowingPlaceholder();
    const std::string& font = placeholder ? e->getPlaceholderFontName() : e->getFontName();
    float size = placeholder ? e->getPlaceholderFontSize() : e->getFontSize();
    Color3B c = placeholder ? e->getPlaceholderFontColor() : e->getFontColor();
    SDL_Color mod{c.r, c.g, c.b, alpha};
    setClip(true, box);
    const Affine& m = info.screen;
    float textWidth = 0;
    float x = kEditPadding;
    // While typing, a text too long for the box shows its end, where the typing is; otherwise it
    // (or the placeholder) is set smaller so that the whole of it shows.
    const float room = cs.width - 2 * kEditPadding;
    const float lineFit = e->isEditing() ? 0 : room;
    if (const TextEntry* t = textFor(e->displayText(), font, size, 0, 0, lineFit, TextHAlign::Left, m)) {
        textWidth = t->extent.width;
        if (!placeholder && textWidth > room) x = cs.width - kEditPadding - textWidth;
        float w = static_cast<float>(t->tex.w) * t->unit, h = static_cast<float>(t->tex.h) * t->unit;
        float top = (cs.height + t->extent.height) / 2;
        drawQuad(t->tex, {0, 0, static_cast<float>(t->tex.w), static_cast<float>(t->tex.h)}, {x, top - h, w, h}, m, mod);
    }
    if (e->isEditing() && (frame_ / 30) % 2 == 0) {
        Color3B fc = e->getFontColor();
        float caretX = placeholder ? kEditPadding : x + textWidth + 1;
        float h = std::min(cs.height - 4, size * 1.2f);
        drawColorRect({caretX, (cs.height - h) / 2, 2, h}, m, {fc.r, fc.g, fc.b, alpha});
    }
    setClip(info.clipped, info.clip);
}

void SceneRenderer::trimCaches() {
    if (texts_.size() > kTextCacheSoftLimit)
        for (auto it = texts_.begin(); it != texts_.end();) {
            if (it->second.used + kTextIdleFrames < frame_) {
                SDL_DestroyTexture(it->second.tex.tex);
                it = texts_.erase(it);
            } else {
                ++it;
            }
        }
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (!it->second.owner.get() || it->second.used + kTextIdleFrames < frame_) {
            SDL_DestroyTexture(it->second.tex.tex);
            it = groups_.erase(it);
        } else {
            ++it;
        }
    }
    pictures_.trim(frame_);
}

}  // namespace engine::sdl
