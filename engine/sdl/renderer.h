#pragma once
// Draws the engine's node tree into an SDL renderer, the design space stretched over the whole
// output (exact fit: x and y scale independently).
//
// What draws: sprites (position, anchor, scale, rotation, flip, opacity, colour), nine-slice
// sprites, progress bars (bar and radial), colour layers, system-font labels and bitmap-font labels
// (the font's pages when "fonts/font.fnt" can be read, else the TrueType font), edit boxes (text,
// placeholder, caret), and scroll and table views clipped to their rectangles. A missing picture
// draws as a framed card with its file name at the size the engine gave it. During a transition
// both scenes draw: a slide from the right, a fade through black, or tiles fading towards the top
// right.
//
// Pixels are the back end's: a picture is read once per file (and again when its texture is
// reloaded) and kept across screens (picture_cache.h), a text once per string, size and font;
// both caches let go of what is no longer drawn. Between frames the pictures that screens to come
// asked for are read ahead, a few milliseconds a frame. A group cached as a picture
// (Node::setCachedAsPicture) is drawn once into a picture at the size it shows at, and that
// picture is drawn turned; it is drawn again when its sprites, their places or its size change.
// A picture turned and scaled alike on both axes goes through the renderer's rotating copy.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/geometry.h"
#include "engine/label.h"
#include "engine/object.h"
#include "engine/texture.h"
#include "engine/sdl/picture_cache.h"

namespace engine {
class Node;
class Sprite;
class Scale9Sprite;
class ProgressBar;
class Label;
class BitmapLabel;
class LayerColor;
class EditBox;
}  // namespace engine

namespace engine::sdl {

class FontSet;
struct TextLayout;

class SceneRenderer {
public:
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears the output and draws what the director shows now. The caller presents.
    void drawFrame();
    // Draws one tree over what is there, its root moved by `offset` engine points.
    void drawTree(Node* root, Vec2 offset = {}, uint8_t alpha = 255);

    size_t cachedPictures() const { return pictures_.files(); }
    size_t cachedTexts() const { return texts_.size(); }
    // Groups drawn from a picture of their own in the last frames.
    size_t cachedGroups() const;

private:
    using Tex = DrawTexture;
    struct TextEntry {
        Tex tex;
        Size extent;       // in the label's units
        float unit = 1;    // label units per texel
        float lineHeight = 0;
        uint64_t used = 0;
    };
    // A group drawn once: its picture, the box it covers in the group's space, and what it was
    // drawn from.
    struct GroupPicture {
        Weak<Node> owner;
        Tex tex;
        Rect box;
        std::vector<double> key;
        uint64_t used = 0;
    };
    struct NodeInfo {
        Affine screen;           // node space to output pixels (y down)
        bool clipped = false;    // by an enclosing scroll view
        SDL_Rect clip{};
        bool childClipped = false;
        SDL_Rect childClip{};
    };

    const NodeInfo& infoFor(Node* n);
    void drawNode(Node* n, const NodeInfo& info);
    void drawSprite(Sprite* s, const Affine& m, SDL_Color mod);
    void drawScale9(Scale9Sprite* s, const Affine& m, SDL_Color mod);
    void drawProgress(ProgressBar* p, const Affine& m, SDL_Color mod);
    void drawLabel(Label* l, const Affine& m, SDL_Color mod);
    void drawBitmapLabel(BitmapLabel* l, const Affine& m, SDL_Color mod);
    void drawEditBox(EditBox* e, const NodeInfo& info, uint8_t alpha);
    void drawColorRect(const Rect& local, const Affine& m, SDL_Color c);
    // A part of a texture (texels, y down) over a rectangle in node space (y up).
    void drawQuad(const Tex& t, SDL_FRect src, const Rect& local, const Affine& m, SDL_Color mod,
                  bool flipX = false, bool flipY = false);
    void drawTransition();
    // The nodes drawn as part of a group picture, each to its group (empty: none in the tree).
    void findGroups();
    void drawGroup(Node* group);
    // What a group's picture is drawn from, or empty when it holds other nodes than sprites.
    std::vector<double> groupKey(Node* group, float sx, float sy, Rect& box,
                                std::vector<std::pair<Sprite*, Affine>>& sprites);
    bool renderGroup(GroupPicture& g, const std::vector<std::pair<Sprite*, Affine>>& sprites,
                     float sx, float sy);

    const Tex* pictureFor(Texture* t);
    const Tex* fileTexture(const std::string& path);
    // The text set at the size it shows at; null when nothing can be drawn.
    // Set smaller than `size` where the real font would not fit the box (maxWidth by boxHeight, a
    // zero height holding any number of lines) or, unwrapped, the width lineFit: labels may have
    // measured with other metrics than the real font's.
    const TextEntry* textFor(const std::string& text, const std::string& font, float size, float maxWidth,
                             float boxHeight, float lineFit, TextHAlign align, const Affine& m);
    // A quad of node space drawn as triangles, its texture (or none) spread from one corner's
    // coordinates to the other's.
    void drawGrid(SDL_Texture* tex, const Rect& local, const Affine& m, SDL_Color c, SDL_FPoint uvTopLeft,
                  SDL_FPoint uvBottomRight);
    // A text block in a box of node space, aligned as labels align.
    void drawTextInBox(const TextEntry& e, const Affine& m, Size box, TextHAlign h, TextVAlign v,
                       SDL_Color mod);
    void setClip(bool on, const SDL_Rect& r);
    SDL_Rect screenBox(const Rect& local, const Affine& m) const;
    void trimCaches();

    SDL_Renderer* r_;
    std::shared_ptr<FontSet> fonts_;
    PictureCache pictures_;
    std::unordered_map<std::string, TextEntry> texts_;
    std::unordered_map<const Node*, NodeInfo> infos_;
    std::unordered_map<const Node*, GroupPicture> groups_;
    std::unordered_map<Node*, Node*> inGroup_;  // this frame: a node -> the group it draws in
    std::vector<Node*> groupsDrawn_;
    bool copyNextQuad_ = false;  // the next quad replaces what is under it, alpha included
    std::vector<Node*> order_;
    Node* root_ = nullptr;
    Affine base_;
    uint8_t alpha_ = 255;
    int outW_ = 0, outH_ = 0;
    bool clipOn_ = false;
    SDL_Rect clip_{};
    uint64_t frame_ = 0;
    SDL_Texture* transitionTarget_ = nullptr;
};

}  // namespace engine::sdl
