// Quads, their sheet cells and the slow glow turn.
#include "presentation/render_quad_script.h"

#include "host/engine.h"
#include "host/scene_object.h"

// Points a quad at the shared material for its texture, and animates a sheet by moving the quad's
// texture corners from cell to cell. SetTextureSheetData stores the grid and shows cell 0; from
// then on Update turns elapsed time into a frame number, and SetFrame turns that into corners on
// the quad's renderer.
void RenderQuadScript::SetData(const SpriteCollection::TextureData& textureData, int /*layer*/) {
    if (!MeshRenderer || !textureData.parent) return;
    renderingLayer = textureData.parent->renderingLayer;
    MeshRenderer->material = Sprites::GetTextureMaterial(textureData.texture, textureData.parent->renderingLayer,
                                                          textureData.parent->renderingOrder);
}

// --- Sheet animation ----------------------------------------------------------

void TextureSheetAnimationScript::Awake() { _playStartTime = static_cast<float>(GameClock().time); }

void TextureSheetAnimationScript::Update() {
    // A single frame needs no stepping, and this also keeps a count of 0 out of the modulo below.
    if (!RenderQuad || _framesCount <= 1) return;
    const float t = (static_cast<float>(GameClock().time) - _playStartTime) * _fps;
    // At 10 frames a second with 8 frames, 1.25 s gives 12.5, cut to 12, which wraps to frame 4.
    SetFrame(static_cast<int>(t) % _framesCount);
}

void TextureSheetAnimationScript::SetTextureSheetData(int tilesX, int tilesY, int frames, float fps) {
    _tilesX = tilesX;
    _tilesY = tilesY;
    _framesCount = frames;
    _fps = fps;
    SetFrame(0);
}

void TextureSheetAnimationScript::SetFrame(int frame) {
    // The corners are rewritten only when the cell changes; the initial -1 lets frame 0 through
    // the first time.
    if (static_cast<float>(frame) == _currentFrame) return;
    if (_tilesX <= 0 || _tilesY <= 0) return;  // a sheet without cells cannot be shown
    const float w = 1.0f / static_cast<float>(_tilesX), h = 1.0f / static_cast<float>(_tilesY);
    const int row = frame / _tilesX;
    const int column = frame - row * _tilesX;
    const float u = w * static_cast<float>(column);
    // Rows count from the top while v grows upward, so the row is flipped. Frame 5 of a 4 x 2
    // sheet is row 1, column 1: u = 0.25, v = 0.
    const float v = h * static_cast<float>((_tilesY - 1) - row);
    if (RenderQuad && RenderQuad->MeshRenderer)
        RenderQuad->MeshRenderer->uv = {{{u, v}, {u + w, v + h}, {u + w, v}, {u, v + h}}};
    _currentFrame = static_cast<float>(frame);
}

// --- Glow ---------------------------------------------------------------------

void RotateGlowScript::Update() {
    SceneObject& o = Owner();
    o.SetLocalRotation(o.LocalRotation() * Quat::AngleAxis(-10.0f * GameClock().deltaTime, {0, 0, 1}));
}
