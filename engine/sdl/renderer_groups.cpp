// Groups cached as one picture (Node::setCachedAsPicture): drawn once into a picture at the size
// they show at, then that picture is drawn with the group's own transform.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "engine/director.h"
#include "engine/sprite.h"
#include "engine/sdl/renderer.h"

namespace engine::sdl {
namespace {
// The largest side of a group's picture; a bigger group is drawn node by node.
constexpr int kMaxGroupPixels = 4096;
// Scales within this of each other draw the same picture.
constexpr float kScaleStep = 1e-3f;

// A node's transform into its group's space.
Affine inGroupSpace(Node* n, Node* group) {
    Affine a;
    for (Node* p = n; p && p != group; p = p->getParent()) a = p->nodeToParentTransform() * a;
    return a;
}

void pushAffine(std::vector<double>& key, const Affine& a) {
    key.insert(key.end(), {a.a, a.b, a.c, a.d, a.tx, a.ty});
}

Rect unionOf(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}
}  // namespace

size_t SceneRenderer::cachedGroups() const {
    return static_cast<size_t>(std::count_if(groups_.begin(), groups_.end(),
                                             [](const auto& g) { return !g.second.key.empty(); }));
}

void SceneRenderer::findGroups() {
    inGroup_.clear();
    groupsDrawn_.clear();
    for (Node* n : order_) {
        if (!n->isCachedAsPicture() || inGroup_.count(n)) continue;
        for (Node* member : Director::nodesInDrawOrder(n, true)) inGroup_.emplace(member, n);
    }
}

std::vector<double> SceneRenderer::groupKey(Node* group, float sx, float sy, Rect& box,
                                           std::vector<std::pair<Sprite*, Affine>>& sprites) {
    std::vector<double> key{std::round(sx / kScaleStep), std::round(sy / kScaleStep)};
    bool any = false;
    for (Node* n : Director::nodesInDrawOrder(group, true)) {
        auto* sprite = dynamic_cast<Sprite*>(n);
        if (!sprite) {
            // Plain nodes only hold the sprites; anything else draws itself.
            if (typeid(*n) == typeid(Node) || n == group) continue;
            return {};
        }
        const Affine a = inGroupSpace(n, group);
        const Size cs = n->getContentSize();
        const Rect r = a.applyToRect({0, 0, cs.width, cs.height});
        box = any ? unionOf(box, r) : r;
        any = true;
        const Color3B c = n->getColor();
        pushAffine(key, a);
        const Texture* t = sprite->getTexture();
        key.insert(key.end(), {static_cast<double>(reinterpret_cast<uintptr_t>(t)),
                               static_cast<double>(t ? t->version() : 0), static_cast<double>(n->displayedOpacity()),
                               static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b),
                               sprite->isFlippedX() ? 1.0 : 0.0, sprite->isFlippedY() ? 1.0 : 0.0});
        sprites.emplace_back(sprite, a);
    }
    if (!any) return {};
    return key;
}

bool SceneRenderer::renderGroup(GroupPicture& g, const std::vector<std::pair<Sprite*, Affine>>& sprites,
                                float sx, float sy) {
    const int w = static_cast<int>(std::ceil(g.box.size.width * sx));
    const int h = static_cast<int>(std::ceil(g.box.size.height * sy));
    if (w <= 0 || h <= 0 || w > kMaxGroupPixels || h > kMaxGroupPixels) return false;
    if (!g.tex.tex || g.tex.w != w || g.tex.h != h) {
        SDL_DestroyTexture(g.tex.tex);
        g.tex = {SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h), w, h, true};
        if (!g.tex.tex) return false;
    }
    SDL_Texture* before = SDL_GetRenderTarget(r_);
    if (SDL_SetRenderTarget(r_, g.tex.tex) != 0) return false;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderClear(r_);
    // The group's space (y up) to the picture's pixels (y down), its box filling the picture.
    const Affine toPicture{sx, 0, 0, -sy, -g.box.minX() * sx, g.box.maxY() * sy};
    // The lowest sprite is copied as it is, so its own transparency stays that of the picture.
    copyNextQuad_ = true;
    for (const auto& [sprite, a] : sprites) {
        const Color3B c = sprite->getColor();
        drawSprite(sprite, toPicture * a, SDL_Color{c.r, c.g, c.b, sprite->displayedOpacity()});
    }
    copyNextQuad_ = false;
    SDL_SetRenderTarget(r_, before);
    // A target of its own has its own clip: the output's is set again by the next node.
    clipOn_ = false;
    SDL_RenderSetClipRect(r_, nullptr);
    return true;
}

void SceneRenderer::drawGroup(Node* group) {
    const NodeInfo& info = infoFor(group);
    const Affine& m = info.screen;
    const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    Rect box;
    std::vector<std::pair<Sprite*, Affine>> sprites;
    std::vector<double> key = groupKey(group, sx, sy, box, sprites);
    GroupPicture& g = groups_[group];
    g.used = frame_;
    bool ready = !key.empty() && g.owner.get() == group && g.key == key && g.tex.tex;
    if (!ready) {
        g.owner.reset(group);
        g.box = box;
        ready = !key.empty() && renderGroup(g, sprites, sx, sy);
        g.key = ready ? std::move(key) : std::vector<double>();
        setClip(info.clipped, info.clip);  // the clip the group draws under
    }
    if (ready) {
        drawQuad(g.tex, {0, 0, static_cast<float>(g.tex.w), static_cast<float>(g.tex.h)}, g.box, m,
                 SDL_Color{255, 255, 255, alpha_});
        return;
    }
    // Not drawable as one picture: node by node.
    for (Node* n : Director::nodesInDrawOrder(group, true)) drawNode(n, infoFor(n));
}

}  // namespace engine::sdl
