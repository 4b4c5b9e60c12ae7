// One textured quad of an item's drawing, and the sheet animator that picks which cell of
// its texture it shows.
//
//   RenderQuadScript* quad = Utilities::CreateRenderQuad();
//   quad->SetData(textureData, layer);                       // the texture's shared material
//   quad->Animator->SetTextureSheetData(4, 2, 8, 10.0f);     // a 4 x 2 sheet at 10 frames a second
//
// Cells are numbered row by row from the top-left of the texture.
#pragma once

#include "data/sprite_collection.h"
#include "host/component.h"
#include "host/render.h"

class TextureSheetAnimationScript;

class RenderQuadScript : public Component {
public:
    QuadRenderer* MeshRenderer = nullptr;  // set in the template; holds the quad's own corners
    TextureSheetAnimationScript* Animator = nullptr;
    // The rendering layer of the sprite it shows (set by SetData): ground patches and shadows
    // are drawn under every item and are not part of what a tap aims at.
    Common::RenderingLayer renderingLayer = Common::RenderingLayer::GROUND;

    // The material of the picture's texture; `layer` (the place in the item's stack) is not
    // what orders drawing: the sprite's rendering layer and order are.
    void SetData(const SpriteCollection::TextureData& textureData, int layer);
};

class TextureSheetAnimationScript : public Component {
public:
    RenderQuadScript* RenderQuad = nullptr;  // set in the template

    void Awake() override;
    void Update() override;
    void SetTextureSheetData(int tilesX, int tilesY, int frames, float fps);
    void SetFrame(int frame);
    float CurrentFrame() const { return _currentFrame; }

private:
    int _tilesX = 0;
    int _tilesY = 0;
    int _framesCount = 0;
    float _fps = 0;
    float _currentFrame = -1;
    float _playStartTime = 0;
};

// Turns its object slowly about its own z axis (a glow behind a notice, say).
class RotateGlowScript : public Component {
public:
    void Update() override;
};
